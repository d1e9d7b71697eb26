/*
 * Gives tests the sandbox's PC/SC readers through environment variables and waits until pcscd
 * reflects what the tests did to them. Reader names come from a printf format filled with reader /
 * 2 and reader % 2. Ports are a base port plus the reader number, and both throw
 * std::runtime_error when their variable is missing. waitForReaders and waitForCard each open
 * their own PC/SC context and poll up to a ten-second limit, then throw. PluggedToken owns a
 * VirtualToken and the VpcdLink that serves it on the reader's port. It starts inserted and waits
 * until present, and its destructor pulls the token and waits until absent, printing any failure
 * to standard error instead of throwing.
 */
#include "tests/support/token_rig.h"

#include <winscard.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulator/reader_names.h"

namespace rig {

namespace {

// Shared by both waits; their error messages spell out "10 s", so the two must change together.
constexpr auto kWaitLimit = std::chrono::seconds(10);
// Each SCardGetStatusChange call blocks at most this long, so the deadline is checked at least
// every 200 ms even when the reader's state never changes.
constexpr DWORD kStatusPollMs = 200;

// Besides the runtime_error for a missing or empty variable, std::stoi throws
// std::invalid_argument or std::out_of_range for a value that is not a number.
int environmentNumber(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) {
        throw std::runtime_error(std::string(name) +
                                 " is not set: run this test inside scripts/pcsc-sandbox");
    }
    return std::stoi(value);
}

// A PC/SC context for the rig's own polling.
class Context {
  public:
    Context() {
        const LONG rc = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &handle_);
        if (rc != SCARD_S_SUCCESS) {
            throw std::runtime_error(std::string("rig: SCardEstablishContext failed: ") +
                                     pcsc_stringify_error(rc));
        }
    }
    ~Context() { SCardReleaseContext(handle_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    SCARDCONTEXT get() const { return handle_; }

  private:
    SCARDCONTEXT handle_ = 0;
};

// Present means pcscd has powered the card up: present, not mute.
bool matches(DWORD state, bool present) {
    // Absent is read from the EMPTY bit itself, not from PRESENT being clear.
    if (!present) return (state & SCARD_STATE_EMPTY) != 0;
    // A present but mute card does not count, so the wait goes on until pcscd has powered the
    // card.
    return (state & SCARD_STATE_PRESENT) && !(state & SCARD_STATE_MUTE);
}

}  // namespace

int readerCount() {
    return environmentNumber("ZKV_READER_COUNT");
}

std::string readerName(int reader) {
    const char* format = std::getenv("ZKV_READER_NAME_FORMAT");
    if (!format || !*format) {
        throw std::runtime_error(
            "ZKV_READER_NAME_FORMAT is not set: run this test inside scripts/pcsc-sandbox");
    }
    char name[128];
    // Two readers share each first number: reader 3 gives (1, 1) and reader 4 gives (2, 0).
    // snprintf cuts a longer name at 127 characters.
    std::snprintf(name, sizeof name, format, reader / 2, reader % 2);
    return name;
}

std::uint16_t readerPort(int reader) {
    // With a base of 40000, reader 2 gets port 40002. A sum above 65535 wraps in the cast.
    return static_cast<std::uint16_t>(environmentNumber("ZKV_VPCD_PORT_BASE") + reader);
}

void waitForReaders() {
    const int count = readerCount();
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (true) {
        {
            // A fresh context is opened on every pass and released at the end of the block, so
            // none is held during the sleep.
            Context context;
            // At least, not exactly: extra readers also end the wait.
            if (emulator::ReaderNames(context.get()).size() >= static_cast<std::size_t>(count))
                return;
        }
        // The deadline is checked after each listing, so a listing that succeeds on the last pass
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("rig: pcscd did not list all " + std::to_string(count) +
                                     " readers within 10 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void waitForCard(int reader, bool present) {
    const std::string name = readerName(reader);
    Context context;
    // szReader points into name, which outlives every call in the loop.
    SCARD_READERSTATE state{};
    state.szReader = name.c_str();
    // UNAWARE makes the first call report the current state at once instead of waiting for a
    // change.
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (true) {
        const LONG rc = SCardGetStatusChange(context.get(), kStatusPollMs, &state, 1);
        if (rc == SCARD_S_SUCCESS) {
            if (matches(state.dwEventState, present)) return;
            // Feeding back the last state, without the CHANGED bit, makes the next call block
            // until the state differs from it or the poll time runs out.
            state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
        } else if (rc != SCARD_E_TIMEOUT) {
            throw std::runtime_error("rig: SCardGetStatusChange on '" + name +
                                     "' failed: " + pcsc_stringify_error(rc));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("rig: pcscd did not report the card " +
                                     std::string(present ? "present" : "absent") + " in '" + name +
                                     "' within 10 s");
        }
    }
}

// token_ is declared before link_, so it is built first and *token_ is valid when the link takes
// it. Destruction runs in reverse, ending the link before the token.
PluggedToken::PluggedToken(int reader, emulator::TokenState state)
    : reader_(reader),
      token_(std::make_unique<emulator::VirtualToken>(std::move(state))),
      link_(std::make_unique<emulator::VpcdLink>(*token_, readerPort(reader))) {
    // If the card never appears, this throws, the destructor does not run, and the already built
    // link and token are destroyed.
    insert();
}

PluggedToken::~PluggedToken() {
    // Throwing from a destructor would terminate the test program, so the failure is only printed.
    try {
        pull();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rig: %s\n", e.what());
    }
}

emulator::VirtualToken& PluggedToken::token() {
    return *token_;
}

void PluggedToken::pull() {
    link_->pull();
    waitForCard(reader_, false);
}

void PluggedToken::insert() {
    link_->insert();
    waitForCard(reader_, true);
}

void PluggedToken::pullAtCommand(int k) {
    // No wait here, because the removal happens later, when the token receives command k.
    link_->pullAtCommand(k);
}

void PluggedToken::setCommandDelay(int milliseconds) {
    link_->setCommandDelay(milliseconds);
}

int PluggedToken::reader() const {
    return reader_;
}

// Used by main(), which turns false into an exit code of 1 before any test runs.
bool readersReady() {
    try {
        waitForReaders();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

}  // namespace rig
