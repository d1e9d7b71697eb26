/*
 * Cuts a token's journal into store sessions at the logout commands and times their replay through
 * the bare PC/SC helpers. Floor (a) replays each session as its own bare session, and floor (b)
 * replays the whole journal's commands on one connection.
 */
#include "bench/clone_floor.h"

#include "bench/bare_pcsc.h"

namespace {

// A logout is a command whose first four bytes are 80 40 00 00.
bool isLogout(const emulator::Bytes& command) {
    return command.size() >= 4 && command[0] == 0x80 && command[1] == 0x40 && command[2] == 0 &&
           command[3] == 0;
}

}  // namespace

std::vector<std::vector<emulator::JournalEntry>> SplitIntoSessions(
    const std::vector<emulator::JournalEntry>& journal) {
    std::vector<std::vector<emulator::JournalEntry>> sessions;
    bool open = false;
    for (const emulator::JournalEntry& entry : journal) {
        if (!open) sessions.emplace_back();
        sessions.back().push_back(entry);
        // The first logout of a session opens it and the second closes it, so L a L L b L splits
        // into [L a L] and [L b L]; an entry outside a pair starts a session of its own.
        if (isLogout(entry.command)) open = !open;
    }
    return sessions;
}

double TimeBareSessions(const std::vector<emulator::JournalEntry>& journal) {
    double total = 0;
    for (const std::vector<emulator::JournalEntry>& session : SplitIntoSessions(journal)) {
        total += timeBareSession(replayOf(session), false);
    }
    return total;
}

// Unlike TimeBareSessions, this does not split the journal.
double TimeCommandsAlone(const std::vector<emulator::JournalEntry>& journal) {
    return timeCommandsAlone(replayOf(journal));
}
