/*
 * Helpers that read the emulator's journal of received commands and build the progress lines a
 * session is expected to write around an operation.
 */
#include "tests/store/enumeration_fixture.h"

#include "tests/support/byte_text.h"
#include "tests/support/token_rig.h"

namespace admintest {

Lines headers(const std::vector<emulator::JournalEntry>& journal) {
    Lines result;
    // Each journal entry gives one header text, in the order the token received the commands.
    for (const auto& entry : journal) result.push_back(rig::headerText(entry.command));
    return result;
}

std::vector<emulator::Bytes> adminLogins(const std::vector<emulator::JournalEntry>& journal) {
    std::vector<emulator::Bytes> logins;
    for (const auto& entry : journal) {
        const auto& c = entry.command;
        // The five header bytes are CLA, INS, P1, P2 and the length, so a VERIFY (00 20) carries
        // its PIN from index 5; only those whose P2 names the administrator PIN are kept.
        if (c.size() >= 5 && c[0] == 0x00 && c[1] == 0x20 && c[3] == emulator::kAdminPin) {
            logins.emplace_back(c.begin() + 5, c.end());
        }
    }
    return logins;
}

emulator::Bytes bytesOf(const std::string& text) {
    return emulator::Bytes(text.begin(), text.end());
}

const emulator::Path& nameFilePath() {
    // Three file IDs below the token's root.
    static const emulator::Path path{0x0000, 0x0000, 0x1000};
    return path;
}

Lines sessionLines(int reader, LoginKind kind, const Lines& inside) {
    Lines lines = {"Establish resource-manger context",
                   "Snapshot tokens in the system",
                   "Connect to the token in '" + rig::readerName(reader) + "' reader",
                   "Locking token",
                   "Trying to lock token in 3 seconds...",
                   "Token locked",
                   "Logging out",
                   "Logging in to token as ZurAZ"};
    // Only a user login adds "Logged in"; other kinds go straight from the login line to the
    // operation's own lines.
    if (kind == LoginKind::User) lines.push_back("Logged in");
    lines.insert(lines.end(), inside.begin(), inside.end());
    // The closing logout comes after the operation's own lines.
    lines.push_back("Logging out");
    return lines;
}

}  // namespace admintest
