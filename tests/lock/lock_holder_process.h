#pragma once

#include <string>

#include "tests/support/child_process.h"

namespace locktest {

// Runs the lock_holder program for one reader name and reads its progress lines.
class LockHolderProcess : public rig::ChildProcess {
  public:
    static constexpr long kForever = -1;

    // Starts lock_holder READER HOLD_MS (kForever: hold until killed).
    LockHolderProcess(const std::string& readerName, long holdMs);
};

}  // namespace locktest
