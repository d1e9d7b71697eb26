#pragma once

// Running file operations with their output captured, and reading what the token received.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/types.h"
#include "store/files.h"
#include "store/session.h"
#include "tests/store/captured_run.h"
#include "tests/support/byte_text.h"

namespace filestest {

using Lines = std::vector<std::string>;

// Every test plugs its token into this reader, so it is token number 0.
inline constexpr int kReader = 0;
inline constexpr std::uint16_t kToken = 0;
inline constexpr FileId kBoard = 0x0005;

// What one operation did: its result or its failure, the progress lines of its own (the
// session's open and close lines left out) and its error lines.
template <typename Result>
struct Outcome {
    std::optional<Result> value;
    std::optional<rtError> error;
    bool badBuffer = false;
    Lines progress;
    Lines errors;
};

using storetest::splitLines;
// The lines that are not the session's own.
Lines operationLines(const Lines& out);
// Fails the test when a PIN shows in text (without printing it).
void expectNoPins(const std::string& text);

// Runs operation with stdout and stderr captured; rtError and Token::BadBuffer are caught into
// the outcome.
template <typename Operation>
auto runCaptured(Operation operation) -> Outcome<decltype(operation())> {
    auto run = storetest::captureRun(std::move(operation));
    expectNoPins(run.out + run.err);
    return {std::move(run.value), std::move(run.error), run.badBuffer,
            operationLines(splitLines(run.out)), splitLines(run.err)};
}

// "ERROR: " + message.
std::string errorLine(const std::string& message);

using rig::fromHex;
// Bytes as spaced upper-case hex, e.g. "00 A4 03 04 00".
inline std::string hex(const emulator::Bytes& bytes) {
    return rig::hexText(bytes);
}
// The commands the token received other than logins and logouts, in hex; a command longer
// than 9 bytes is cut there and ends in " ...".
Lines fileCommands(const std::vector<emulator::JournalEntry>& journal);

// 340 bytes that differ from each other's neighbours, seeded so that two records differ.
emulator::Bytes record(std::uint8_t seed);
// A formatted token (the program's PINs) with an extra directory tree in its root.
emulator::TokenState tokenWith(std::vector<emulator::Node> rootEntries);
emulator::Node board(FileId id, std::vector<emulator::Node> entries);
emulator::Node sensor(FileId id, emulator::Bytes contents);

// The rules of board directories (protection level 3) and of sensor files (level 1).
emulator::Rules boardRules();
emulator::Rules sensorRules();

}  // namespace filestest
