/*
 * Times a recorded store operation replayed with plain PC/SC calls, giving two lower bounds.
 * replayOf turns an emulator journal into commands and expected status words. takeSnapshot lists
 * the readers and finds the one holding a card with the emulator token's ATR, and sendAll
 * transmits each command and demands the recorded status word. timeBareSession times the whole
 * connect-transaction-disconnect cycle, while timeCommandsAlone times only sendAll on a connection
 * that is already open.
 */
#include "bench/bare_pcsc.h"

#include <PCSC/winscard.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "emulator/virtual_token.h"

namespace {

using Clock = std::chrono::steady_clock;

// The token session examines at most this many readers.
constexpr DWORD kMaxReaders = 10;
constexpr DWORD kAnswerCapacity = 258;  // 256 data bytes and the status word

[[noreturn]] void fail(const char* call, LONG rc) {
    throw std::runtime_error(std::string(call) + " failed: " + pcsc_stringify_error(rc));
}

void check(const char* call, LONG rc) {
    if (rc != SCARD_S_SUCCESS) fail(call, rc);
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A PC/SC context, released when it ends.
class ContextHandle {
  public:
    ContextHandle() {
        check("SCardEstablishContext",
              SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &handle_));
    }
    ~ContextHandle() { SCardReleaseContext(handle_); }
    ContextHandle(const ContextHandle&) = delete;
    ContextHandle& operator=(const ContextHandle&) = delete;
    SCARDCONTEXT get() const { return handle_; }

  private:
    SCARDCONTEXT handle_ = 0;
};

// A shared connection to one reader's card, disconnected (card left as it is) when it ends.
class CardHandle {
  public:
    CardHandle(SCARDCONTEXT context, const char* reader) {
        check("SCardConnect",
              SCardConnect(context, reader, SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle_, &protocol_));
    }
    ~CardHandle() { SCardDisconnect(handle_, SCARD_LEAVE_CARD); }
    CardHandle(const CardHandle&) = delete;
    CardHandle& operator=(const CardHandle&) = delete;
    SCARDHANDLE get() const { return handle_; }
    DWORD protocol() const { return protocol_; }

  private:
    SCARDHANDLE handle_ = 0;
    DWORD protocol_ = 0;
};

// The readers PC/SC lists, the states of the first ten, and the first of those holding a card
// with the token's ATR.
struct Snapshot {
    char names[4096];
    SCARD_READERSTATE states[kMaxReaders];
    DWORD count;
    const char* token;
};

// The reader names come back as one buffer of NUL-terminated strings ending in an empty one; the
// loop steps over each name and stops at that empty string or after kMaxReaders.
void takeSnapshot(SCARDCONTEXT context, Snapshot& snapshot) {
    DWORD length = sizeof snapshot.names;
    check("SCardListReaders", SCardListReaders(context, nullptr, snapshot.names, &length));
    snapshot.count = 0;
    for (const char* name = snapshot.names; *name != '\0' && snapshot.count < kMaxReaders;
         name += std::strlen(name) + 1) {
        snapshot.states[snapshot.count] = SCARD_READERSTATE{};
        snapshot.states[snapshot.count].szReader = name;
        snapshot.states[snapshot.count].dwCurrentState = SCARD_STATE_UNAWARE;
        ++snapshot.count;
    }
    // With timeout 0 and every state unaware, the call reports the current states at once; a
    // timeout return is accepted as well.
    const LONG rc = SCardGetStatusChange(context, 0, snapshot.states, snapshot.count);
    if (rc != SCARD_S_SUCCESS && rc != SCARD_E_TIMEOUT) fail("SCardGetStatusChange", rc);

    const emulator::Bytes& atr = emulator::VirtualToken::atr();
    snapshot.token = nullptr;
    for (DWORD i = 0; i < snapshot.count && snapshot.token == nullptr; ++i) {
        const SCARD_READERSTATE& state = snapshot.states[i];
        // A reader matches only when a card is present and its ATR has the same length and bytes
        // as the virtual token's.
        if ((state.dwEventState & SCARD_STATE_PRESENT) != 0 && state.cbAtr == atr.size() &&
            std::memcmp(state.rgbAtr, atr.data(), atr.size()) == 0) {
            // This points into snapshot.names, so the snapshot must stay alive while the reader is
            // being connected to.
            snapshot.token = state.szReader;
        }
    }
    if (snapshot.token == nullptr) throw std::runtime_error("no reader holds the bench token");
}

void sendAll(const CardHandle& card, const CommandReplay& replay) {
    const SCARD_IO_REQUEST* pci =
        card.protocol() == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    unsigned char answer[kAnswerCapacity];
    for (std::size_t i = 0; i < replay.commands.size(); ++i) {
        const emulator::Bytes& command = replay.commands[i];
        // Reset on each pass because SCardTransmit replaces it with the received length.
        DWORD length = sizeof answer;
        check("SCardTransmit",
              SCardTransmit(card.get(), pci, command.data(), static_cast<DWORD>(command.size()),
                            nullptr, answer, &length));
        if (length < 2) throw std::runtime_error("SCardTransmit: answer without a status word");
        // The status word is the last two bytes, high byte first: an answer ending 0x6A 0x82 gives
        // 0x6A82.
        const std::uint16_t statusWord =
            static_cast<std::uint16_t>(answer[length - 2] << 8 | answer[length - 1]);
        if (statusWord != replay.statusWords[i]) {
            throw std::runtime_error("replayed command " + std::to_string(i + 1) +
                                     " got another status word than the operation did");
        }
    }
}

void bareSession(const CommandReplay& replay) {
    ContextHandle context;
    Snapshot snapshot;
    takeSnapshot(context.get(), snapshot);
    CardHandle card(context.get(), snapshot.token);
    // The transaction keeps the shared connection's card to this session until all commands are
    // sent.
    check("SCardBeginTransaction", SCardBeginTransaction(card.get()));
    sendAll(card, replay);
    check("SCardEndTransaction", SCardEndTransaction(card.get(), SCARD_LEAVE_CARD));
}

void bareTokenList(const CommandReplay& replay) {
    ContextHandle context;
    Snapshot snapshot;
    takeSnapshot(context.get(), snapshot);
    // The first context only takes the snapshot; the session then builds its own context, so the
    // timed span includes both.
    bareSession(replay);
}

}  // namespace

CommandReplay replayOf(const std::vector<emulator::JournalEntry>& journal) {
    CommandReplay replay;
    for (const emulator::JournalEntry& entry : journal) {
        const emulator::Bytes& answer = entry.response;
        const std::size_t n = answer.size();
        replay.commands.push_back(entry.command);
        replay.statusWords.push_back(
            n < 2 ? 0 : static_cast<std::uint16_t>(answer[n - 2] << 8 | answer[n - 1]));
    }
    return replay;
}

double timeBareSession(const CommandReplay& replay, bool tokenListSnapshot) {
    const Clock::time_point start = Clock::now();
    if (tokenListSnapshot) {
        bareTokenList(replay);
    } else {
        bareSession(replay);
    }
    return millisecondsSince(start);
}

double timeCommandsAlone(const CommandReplay& replay) {
    ContextHandle context;
    Snapshot snapshot;
    takeSnapshot(context.get(), snapshot);
    CardHandle card(context.get(), snapshot.token);
    // The start time is taken after the context, snapshot and connection are set up, and the
    // handles are released only after the elapsed time is computed, so neither setup nor teardown
    // is counted.
    const Clock::time_point start = Clock::now();
    sendAll(card, replay);
    return millisecondsSince(start);
}
