#pragma once

#include <string>

#include "tests/support/process.h"

namespace locktest {

// Runs the lock_holder program for one reader name; its progress lines are read through
// waitForLine.
class LockHolderProcess : public rig::Process {
  public:
    static constexpr long kForever = -1;

    // Starts lock_holder READER HOLD_MS (kForever: hold until killed).
    LockHolderProcess(const std::string& readerName, long holdMs);
};

}  // namespace locktest
