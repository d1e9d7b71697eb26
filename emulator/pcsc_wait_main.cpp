// pcsc-wait: waits until pcscd reports a card in at least N readers, so that the demo starts
// the program only once every virtual token it serves is visible.
//
//   pcsc-wait N [SECONDS]    exit 0 when seen, 1 after SECONDS (default 10), 2 for bad usage

#include <PCSC/winscard.h>
#include <PCSC/wintypes.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulator/reader_names.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kPollMilliseconds = 100;

void waitOnePoll() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
}

// Readers holding a card, after waiting at most one poll interval for a change.
int cardsPresent(SCARDCONTEXT context) {
    const std::vector<std::string> names = emulator::ReaderNames(context);
    if (names.empty()) {
        waitOnePoll();
        return 0;
    }
    std::vector<SCARD_READERSTATE> states(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        states[i].szReader = names[i].c_str();
        states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    const auto count = static_cast<DWORD>(states.size());
    if (SCardGetStatusChange(context, 0, states.data(), count) != SCARD_S_SUCCESS) {
        waitOnePoll();
        return 0;
    }
    for (auto& state : states) state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    SCardGetStatusChange(context, kPollMilliseconds, states.data(), count);
    int present = 0;
    for (const auto& state : states) {
        if ((state.dwEventState & SCARD_STATE_PRESENT) && !(state.dwEventState & SCARD_STATE_MUTE))
            ++present;
    }
    return present;
}

}  // namespace

int main(int argc, char** argv) {
    int wanted = 0;
    int seconds = 10;
    try {
        if (argc < 2 || argc > 3) throw std::invalid_argument("arguments");
        wanted = std::stoi(argv[1]);
        if (argc == 3) seconds = std::stoi(argv[2]);
        if (wanted < 1 || seconds < 1) throw std::invalid_argument("range");
    } catch (const std::exception&) {
        std::fprintf(stderr, "usage: pcsc-wait N [SECONDS]\n");
        return 2;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) !=
            SCARD_S_SUCCESS) {
            waitOnePoll();  // pcscd is not up yet
            continue;
        }
        int present = 0;
        while (present < wanted && Clock::now() < deadline) present = cardsPresent(context);
        SCardReleaseContext(context);
        if (present >= wanted) return 0;
    }
    std::fprintf(stderr, "pcsc-wait: fewer than %d cards after %d s\n", wanted, seconds);
    return 1;
}
