#pragma once

// The tokens of the clone benchmark.

#include <cstdint>

#include "emulator/token_state.h"

inline constexpr int kBenchBoards = 3;
inline constexpr int kBenchDestinations = 10;

// Formatted by this program and named, with 3 boards of all 17 sensors, every record distinct.
emulator::TokenState CloneSourceState();
// Formatted by this program, empty: a destination before the clone.
emulator::TokenState CloneDestinationState(int index);
