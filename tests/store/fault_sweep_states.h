#pragma once

// What a token may hold after an operation was cut off: the states the store's operations
// are allowed to leave behind.

#include <cstddef>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/types.h"

namespace sweep {

// Whether content is written put down piece by piece: for one of the piece boundaries m, the
// first m bytes are written's and the rest are still the zeros of a freshly created file of
// written's size.
bool isPartlyWritten(const emulator::Bytes& content, const emulator::Bytes& written,
                     const std::vector<std::size_t>& boundaries);

// The state with the node at path (and everything below it) taken out.
emulator::TokenState without(emulator::TokenState state, const emulator::Path& path);

// Same file system and same PIN values (retry counters may differ).
bool sameFilesAndPins(const emulator::TokenState& a, const emulator::TokenState& b);

// Where a format left the token: "untouched", "half-built" (wiped, and the system layout
// rebuilt only in part), "formatted, factory PINs" (the layout complete, the program's PINs
// set at most in part) or "ready"; "unrecognised" for anything else.
std::string formatStage(const emulator::TokenState& before, const emulator::TokenState& after);

}  // namespace sweep
