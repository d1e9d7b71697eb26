#pragma once

// A virtual USB security token: answers command APDUs the way the real token does.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/types.h"

namespace emulator {

// What a token forgets on power off or reset.
struct Session {
    std::optional<Path> currentDirectory;      // none when there is no file system
    std::optional<std::uint16_t> currentFile;  // a data file of the current directory
    std::set<std::uint8_t> verifiedPins;
    bool initMode = false;
};

// Thread-safe: every public member locks an internal mutex.
class VirtualToken {
  public:
    static constexpr std::size_t kJournalLimit = 100000;

    explicit VirtualToken(TokenState state);

    static const Bytes& atr();  // 3B 8A 80 01 5A 4B 56 54 4F 4B 45 4E 30 31 16

    // Any bytes in, answer (data + SW1 SW2) out; never throws on bad input.
    Bytes transmit(const Bytes& command);
    // Power cycle and reset drop logins, init mode, the current directory and file.
    void powerOn();
    void powerOff();
    void reset();

    // When set, the state is saved to this file after every command that changed it.
    // Saving failures are reported on stderr; the token goes on answering.
    void persistTo(const std::string& file);

    // The last kJournalLimit commands, each with the answer sent for it (after any rewrite).
    std::vector<JournalEntry> journal() const;
    void clearJournal();
    // Data file contents; nullopt when missing or a directory.
    std::optional<Bytes> fileContents(const Path& path) const;
    // Children FileIds of a directory in token order; nullopt when missing or a data file.
    std::optional<std::vector<std::uint16_t>> listing(const Path& dir) const;
    bool exists(const Path& path) const;
    std::uint32_t freeMemory() const;
    std::uint32_t id() const;
    TokenState state() const;  // copy
    Session session() const;   // copy

    // The next command APDU is answered with exactly these bytes and not executed.
    void answerNextCommandWith(Bytes answer);

    // Lets a test give answers a sound token never gives. Called for every command APDU once the
    // token has answered it (by executing it, or with an injected answer), with that answer:
    // returns other bytes (data + SW1 SW2) to send instead, or nullopt to send it unchanged.
    // Rewriting changes only what is sent, not what the command did to the token. Runs under
    // the token's lock, so it must not call the token; it must not throw. An empty function
    // stops rewriting.
    using AnswerRewrite =
        std::function<std::optional<Bytes>(const Bytes& command, const Bytes& answer)>;
    void rewriteAnswers(AnswerRewrite rewrite);

  private:
    void startSession();

    mutable std::mutex mutex_;
    TokenState state_;
    Session session_;
    std::deque<JournalEntry> journal_;
    std::optional<Bytes> injectedAnswer_;
    AnswerRewrite rewrite_;
    std::string persistFile_;
};

}  // namespace emulator
