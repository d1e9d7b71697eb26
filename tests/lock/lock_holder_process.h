#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace locktest {

// Runs the lock_holder program for one reader name and reads its progress lines.
class LockHolderProcess {
  public:
    static constexpr long kForever = -1;

    // Starts lock_holder READER HOLD_MS (kForever: hold until killed).
    LockHolderProcess(const std::string& readerName, long holdMs);
    ~LockHolderProcess();  // kills the holder when it still runs

    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    // Reads lines until one equals `line`; false when the timeout passes or the output ends.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // SIGKILL and reap.
    void kill();
    // Waits for the holder to end; its exit code, or -1 when it did not exit normally.
    int exitCode();

  private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace locktest
