/*
 * Holds a TokenState and its per-power-cycle Session behind one mutex and turns each command APDU
 * into an answer. transmit builds a fresh CommandProcessor over the held state and session for
 * every command. It then applies any test hook (a one-shot injected answer or a rewrite function),
 * records the exchange in a bounded journal and saves the state when the command changed it. Power
 * events only reset the session. The accessors return copies, so callers hold no references into
 * locked data.
 */
#include "emulator/virtual_token.h"

#include <iostream>

#include "emulator/command_processor.h"

namespace emulator {

namespace {
constexpr std::uint16_t kInternalError = 0x6F00;
}

VirtualToken::VirtualToken(TokenState state) : state_(std::move(state)) {
    // Starting a session here makes a token that has a file system begin in the root directory.
    startSession();
}

const Bytes& VirtualToken::atr() {
    static const Bytes bytes{0x3B, 0x8A, 0x80, 0x01, 0x5A, 0x4B, 0x56, 0x54,
                             0x4F, 0x4B, 0x45, 0x4E, 0x30, 0x31, 0x16};
    return bytes;
}

Bytes VirtualToken::transmit(const Bytes& command) {
    std::lock_guard lock(mutex_);
    Bytes answer;
    bool changed = false;
    // An injected answer stands in for execution for one command only. changed stays false, so
    // nothing is saved for it.
    if (injectedAnswer_) {
        answer = std::move(*injectedAnswer_);
        injectedAnswer_.reset();
    } else {
        try {
            CommandProcessor processor(state_, session_);
            answer = processor.execute(command);
            changed = processor.changed();
        } catch (const std::exception&) {
            // Any exception thrown while executing becomes status 6F00, which keeps transmit from
            // throwing to its caller.
            answer = statusOnly(kInternalError);
        }
    }
    // The rewrite sees the final answer, whether it was executed or injected, and the journal
    // records whatever the rewrite returns.
    if (rewrite_) {
        if (std::optional<Bytes> replaced = rewrite_(command, answer))
            answer = std::move(*replaced);
    }
    // Dropping the oldest entry first keeps the journal at no more than kJournalLimit entries.
    if (journal_.size() >= kJournalLimit) journal_.pop_front();
    journal_.push_back({command, answer});
    // Saving only after changing commands avoids a file write for every read. A failed save is
    // reported and the answer is still returned.
    if (changed && !persistFile_.empty()) {
        try {
            state_.save(persistFile_);
        } catch (const std::exception& e) {
            std::cerr << "vtoken: " << e.what() << std::endl;
        }
    }
    return answer;
}

void VirtualToken::startSession() {
    session_ = Session{};
    // Every session field returns to its default. The current directory is set to the root (the
    // empty Path) only when a file system exists, and otherwise stays empty.
    if (state_.root) session_.currentDirectory = Path{};
}

void VirtualToken::powerOn() {
    std::lock_guard lock(mutex_);
    startSession();
}

void VirtualToken::powerOff() {
    std::lock_guard lock(mutex_);
    startSession();
}

void VirtualToken::reset() {
    std::lock_guard lock(mutex_);
    startSession();
}

void VirtualToken::persistTo(const std::string& file) {
    std::lock_guard lock(mutex_);
    persistFile_ = file;
}

std::vector<JournalEntry> VirtualToken::journal() const {
    std::lock_guard lock(mutex_);
    return {journal_.begin(), journal_.end()};
}

void VirtualToken::clearJournal() {
    std::lock_guard lock(mutex_);
    journal_.clear();
}

std::optional<Bytes> VirtualToken::fileContents(const Path& path) const {
    std::lock_guard lock(mutex_);
    const Node* node = state_.root ? findNode(*state_.root, path) : nullptr;
    if (!node || node->directory) return std::nullopt;
    // Returns a copy of the data, taken under the lock.
    return node->data;
}

std::optional<std::vector<std::uint16_t>> VirtualToken::listing(const Path& dir) const {
    std::lock_guard lock(mutex_);
    const Node* node = state_.root ? findNode(*state_.root, dir) : nullptr;
    if (!node || !node->directory) return std::nullopt;
    std::vector<std::uint16_t> ids;
    // Ids come out in the order of the children vector.
    for (const Node& child : node->children) ids.push_back(child.id);
    return ids;
}

bool VirtualToken::exists(const Path& path) const {
    std::lock_guard lock(mutex_);
    return state_.root && findNode(*state_.root, path);
}

std::uint32_t VirtualToken::freeMemory() const {
    std::lock_guard lock(mutex_);
    return state_.freeMemory();
}

std::uint32_t VirtualToken::id() const {
    std::lock_guard lock(mutex_);
    return state_.id;
}

TokenState VirtualToken::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

Session VirtualToken::session() const {
    std::lock_guard lock(mutex_);
    return session_;
}

void VirtualToken::answerNextCommandWith(Bytes answer) {
    std::lock_guard lock(mutex_);
    injectedAnswer_ = std::move(answer);
}

void VirtualToken::rewriteAnswers(AnswerRewrite rewrite) {
    std::lock_guard lock(mutex_);
    rewrite_ = std::move(rewrite);
}

}  // namespace emulator
