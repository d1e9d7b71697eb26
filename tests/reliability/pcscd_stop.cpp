/*
 * Stops the sandbox's pcscd. It refuses unless ZKV_SANDBOX is set, reads the pid from the sandbox
 * pid file and sends SIGTERM, then polls every 5 ms until pcscd.comm is gone. Every failed step,
 * or a wait past 10 seconds, throws std::runtime_error.
 */
#include "tests/reliability/pcscd_stop.h"

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace reliability {

void stopPcscd() {
    if (!std::getenv("ZKV_SANDBOX")) throw std::runtime_error("stopPcscd: not in the sandbox");
    std::ifstream pidFile("/run/pcscd/pcscd.pid");
    pid_t pid = 0;
    // A pid of 0 or 1 is refused. kill with 0 would signal the whole process group, and 1 is init.
    if (!(pidFile >> pid) || pid <= 1) throw std::runtime_error("stopPcscd: no pcscd pid file");
    if (kill(pid, SIGTERM) != 0) throw std::runtime_error("stopPcscd: pcscd is not running");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists("/run/pcscd/pcscd.comm")) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("stopPcscd: pcscd did not stop");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace reliability
