#pragma once

// The token store operations the benchmark measures, on the bench token.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/virtual_token.h"

// The bench token sits in reader 0, so it is token number 0.
inline constexpr int kBenchReader = 0;

struct BenchOperation {
    std::string name;
    // Runs its own reader snapshot around the session, as the token list does.
    bool tokenListSnapshot = false;
    // Runs the operation once; throws std::runtime_error when its result is not what the
    // bench token must give (store failures propagate as rtError).
    std::function<void()> run;
    // Puts the token back as it was before run, or before a replay of run's commands;
    // empty when the operation leaves the token as it found it.
    std::function<void()> restore;
};

// Formatted by this program, named, with one board holding a few sensors.
emulator::TokenState benchTokenState();

// The operations in the order they are measured. Formatting comes last: it removes the board
// the others work on.
std::vector<BenchOperation> storeOperations(const emulator::VirtualToken& token);
