#pragma once

// What a served virtual token holds, read from its state file (the token server saves it
// after every command that changes the token), and the tokens the tests start from.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/token_state.h"

namespace e2e {

using emulator::Bytes;
using emulator::TokenState;

// Board numbers of the token's top level, in the token's order (system directory and
// moisture-meter tables left out).
std::vector<std::uint16_t> boardsOf(const TokenState& state);
// Sensor IDs of a board, in the token's order; empty when the board is missing.
std::vector<std::uint16_t> sensorsOf(const TokenState& state, std::uint16_t board);
// A sensor file's bytes; nothing when it is missing.
std::optional<Bytes> sensorFile(const TokenState& state, std::uint16_t board, std::uint16_t sensor);
// The name file's bytes; nothing when the token has no name.
std::optional<Bytes> nameFile(const TokenState& state);
// A PIN object's value, as text.
std::string pinValue(const TokenState& state, std::uint8_t pin);

// A 340-byte sensor record with the given words set (floats for words 29 to 59).
struct Word {
    int number;
    double value;
};
Bytes sensorRecord(const std::vector<Word>& words);

// Polls the state file until `holds` is true; the state then. Throws std::runtime_error
// with `what` after the timeout, and when the file cannot be read at all.
TokenState waitForState(const std::string& file, const std::string& what,
                        const std::function<bool(const TokenState&)>& holds,
                        std::chrono::seconds timeout = std::chrono::seconds(20));

// A token whose administrator PIN is neither this program's nor the factory one, as another
// program might leave it; its user PIN is the program's, so the token can be read.
TokenState tokenWithForeignAdminPin(std::uint32_t id, const std::string& adminPin);

}  // namespace e2e
