#pragma once

// The bare PC/SC floors of the commands one token received during a companion command, made
// of the store benchmark's floors: (a) one bare session per store session, (b) all commands
// alone on a connection opened beforehand.

#include <vector>

#include "emulator/types.h"

// A token's journal cut into its store sessions: every session opens and closes with a logout
// (80 40), so the logouts pair up.
std::vector<std::vector<emulator::JournalEntry>> SplitIntoSessions(
    const std::vector<emulator::JournalEntry>& journal);

// Replays the journal as bare sessions on the only token plugged in, which must be in the
// state the journal started from; the replay leaves it as the journal left it.
double TimeBareSessions(const std::vector<emulator::JournalEntry>& journal);
// Replays the journal's commands alone on the only token plugged in (same start state).
double TimeCommandsAlone(const std::vector<emulator::JournalEntry>& journal);
