#pragma once

#include <cstdint>
#include <vector>

namespace emulator {

using Bytes = std::vector<std::uint8_t>;
// FileIds below the root, e.g. {board} or {board, sensor}; {} is the root itself.
using Path = std::vector<std::uint16_t>;

// One command APDU as the token received it and the answer it sent.
struct JournalEntry {
    Bytes command;
    Bytes response;
};

}  // namespace emulator
