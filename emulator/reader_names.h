#pragma once

// The names of the readers PC/SC lists, for the tools and tests that wait on them.

#include <PCSC/winscard.h>

#include <string>
#include <vector>

namespace emulator {

// In PC/SC's order; empty when there are none or PC/SC cannot list them.
std::vector<std::string> ReaderNames(SCARDCONTEXT context);

}  // namespace emulator
