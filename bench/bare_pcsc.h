#pragma once

// The two floors a store operation is measured against, written as plain PC/SC calls.

#include <cstdint>
#include <vector>

#include "emulator/types.h"

// The command APDUs one operation sent, in order, and the status word the token gave each.
struct CommandReplay {
    std::vector<emulator::Bytes> commands;
    std::vector<std::uint16_t> statusWords;
};

CommandReplay replayOf(const std::vector<emulator::JournalEntry>& journal);

// Floor (a): one bare session as this design runs it: establish a context, list the readers,
// read the states and ATRs of the first ten, connect to the first one whose card has the
// token's ATR, begin a transaction, send the commands, end the transaction, disconnect,
// release the context. With tokenListSnapshot the session runs inside a context that first
// listed the readers and read their states, as the token list does. Returns the wall time in
// ms. Throws std::runtime_error when a PC/SC call fails, no token is found or a status word
// differs from the recorded one.
double timeBareSession(const CommandReplay& replay, bool tokenListSnapshot);

// Floor (b): the commands alone, sent on a connection opened beforehand. Only the sending is
// timed; returns ms. Throws like timeBareSession.
double timeCommandsAlone(const CommandReplay& replay);
