/*
 * Starts the lock_holder program for a reader and pipes its standard output, so progress lines can
 * be read.
 */
#include "tests/lock/lock_holder_process.h"

namespace locktest {

LockHolderProcess::LockHolderProcess(const std::string& readerName, long holdMs)
    : rig::Process(rig::Command({ZKV_LOCK_HOLDER_PATH, readerName,
                                 holdMs == kForever ? "forever" : std::to_string(holdMs)})
                       .withOutput(rig::Stream::pipe())) {}

}  // namespace locktest
