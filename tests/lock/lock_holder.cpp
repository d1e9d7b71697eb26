// Holds the lock of one reader in its own process, for tests of programs that share it.
//
//   lock_holder READER HOLD_MS|forever
//
// Prints "open" once the lock is open, "held" once it is taken (it waits as long as it must),
// and "released" after HOLD_MS when it gives the lock back and exits 0. With "forever" it holds
// the lock until it is killed. Exit codes: 2 bad arguments, 3 lock not usable, 4 wait failed.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string_view>
#include <thread>

#include "card/rtmutex.h"

namespace {

void say(const char* line) {
    std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lock_holder READER HOLD_MS|forever" << std::endl;
        return 2;
    }
    const std::string_view hold = argv[2];
    const bool forever = hold == "forever";
    unsigned long holdMs = 0;
    if (!forever) {
        const auto [end, ec] = std::from_chars(hold.data(), hold.data() + hold.size(), holdMs);
        if (ec != std::errc() || end != hold.data() + hold.size()) {
            std::cerr << "lock_holder: HOLD_MS must be a number of milliseconds or forever"
                      << std::endl;
            return 2;
        }
    }

    Token::RtMutex mutex;
    if (!mutex.open(argv[1])) return 3;
    say("open");
    if (!mutex.wait(0xFFFFFFFFUL)) return 4;
    say("held");
    if (forever) {
        for (;;) ::pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    mutex.release();
    say("released");
    return 0;
}
