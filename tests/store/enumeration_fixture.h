#pragma once

// Running enumeration and administration operations with their output captured, and reading
// what the token received.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/types.h"
#include "store/session.h"
#include "tests/store/captured_run.h"
#include "tests/support/no_secrets.h"

namespace admintest {

using Lines = std::vector<std::string>;

// What one operation did: its result or its failure, and every line it wrote.
template <typename Result>
struct Outcome {
    std::optional<Result> value;
    std::optional<rtError> error;
    Lines out;
    Lines err;
};

using rig::splitLines;

using rig::expectNoSecrets;

// Runs operation with stdout and stderr captured; rtError is caught into the outcome. None of
// these operations may let Token::BadBuffer through.
template <typename Operation>
auto runCaptured(Operation operation, std::initializer_list<std::string> secrets = {})
    -> Outcome<decltype(operation())> {
    auto run = storetest::captureRun(std::move(operation));
    EXPECT_FALSE(run.badBuffer) << "Token::BadBuffer escaped the operation";
    expectNoSecrets(run.out + run.err, secrets);
    return {std::move(run.value), std::move(run.error), splitLines(run.out), splitLines(run.err)};
}

// "CLA INS P1 P2" of every command the token received, in hex.
Lines headers(const std::vector<emulator::JournalEntry>& journal);
// The data of every VERIFY of the administrator PIN, in order.
std::vector<emulator::Bytes> adminLogins(const std::vector<emulator::JournalEntry>& journal);

emulator::Bytes bytesOf(const std::string& text);

// The token's name file 3F00/0000/0000/1000.
const emulator::Path& nameFilePath();

// The lines a session writes from its open to its end around the operation's own lines.
Lines sessionLines(int reader, LoginKind kind, const Lines& inside);

}  // namespace admintest
