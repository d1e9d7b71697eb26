/*
 * A watchdog thread waits on done_ until the destructor sets finished_. If the limit passes first,
 * it writes a HANG line to report_ and ends the whole process with status 1.
 */
#include "tests/store/fault_sweep_watchdog.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sweep {

// report_ is declared before thread_, so the duplicate descriptor exists before the thread can use
// it.
Watchdog::Watchdog(std::chrono::seconds limit, std::string what)
    : report_(::dup(STDERR_FILENO)), thread_([this, limit, what = std::move(what)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
              dprintf(report_, "HANG: %s did not end within %lld s\n", what.c_str(),
                      static_cast<long long>(limit.count()));
              // _Exit skips destructors and exit handlers, so a hung run cannot hold up the exit.
              std::_Exit(1);
          }
      }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    done_.notify_one();
    thread_.join();
    if (report_ >= 0) ::close(report_);
}

}  // namespace sweep
