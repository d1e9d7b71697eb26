#pragma once

// Ends the test program when one run takes far too long, so that a hanging operation fails
// fast and names itself instead of waiting for the test's overall timeout.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace sweep {

class Watchdog {
  public:
    Watchdog(std::chrono::seconds limit, std::string what);
    ~Watchdog();  // the run ended in time
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    // The standard error stream as it was when the run began; the run may capture fd 2.
    int report_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace sweep
