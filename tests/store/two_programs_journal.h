#pragma once

// Reads the token's journal of the two programs test as a row of sessions and names the one
// operation each session is.

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/types.h"

namespace twoprograms {

using Journal = std::vector<emulator::JournalEntry>;

// The commands of one session between its opening logout and its closing one.
struct SessionCommands {
    std::size_t first = 0;  // index of the opening logout in the journal
    Journal commands;
};

struct SplitJournal {
    std::vector<SessionCommands> sessions;
    std::string problem;  // empty when the whole journal is a row of sessions
};

// Every session opens with a logout and ends with the next one; nothing lies between
// sessions.
SplitJournal splitSessions(const Journal& journal);

// What one session did.
struct SessionKind {
    // The operation whose complete command sequence the session's commands are exactly:
    // "ReadDataFile", "WriteDataFile", "ReadTokenName", "ListDirectoryOfTheRoot" or
    // "ListDirectoryOfTheBoard"; empty when they are no such sequence.
    std::string operation;
    // ReadDataFile and WriteDataFile: the sensor and the bytes read or written.
    std::uint16_t sensor = 0;
    emulator::Bytes record;
};

SessionKind classifySession(const Journal& session);

}  // namespace twoprograms
