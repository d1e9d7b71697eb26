// A PC/SC program that knows nothing of this program's reader lock: it holds a transaction on
// a reader for a while, for tests of what a session of this program does meanwhile.
//
//   foreign_holder READER HOLD_MS [leave|reset|exit]
//
// Connects shared, begins a transaction, prints "held", waits HOLD_MS, then ends as told:
// "leave" (the default) ends the transaction leaving the card as it is, "reset" ends it
// resetting the card, "exit" ends the process without ending anything, as a program that
// dies would, so pcscd cleans up after it (and resets the card). Prints "released" before it
// exits 0. Exit codes: 2 bad arguments, 3 a PC/SC call failed.
#include <PCSC/winscard.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    unsigned long holdMs = 0;
    const std::string_view hold = argc == 3 || argc == 4 ? argv[2] : "";
    const std::string_view ending = argc == 4 ? argv[3] : "leave";
    const auto [end, ec] = std::from_chars(hold.data(), hold.data() + hold.size(), holdMs);
    if (hold.empty() || ec != std::errc() || end != hold.data() + hold.size() ||
        (ending != "leave" && ending != "reset" && ending != "exit")) {
        std::fputs("usage: foreign_holder READER HOLD_MS [leave|reset|exit]\n", stderr);
        return 2;
    }
    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS ||
        SCardConnect(context, argv[1], SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                     &card, &protocol) != SCARD_S_SUCCESS ||
        SCardBeginTransaction(card) != SCARD_S_SUCCESS) {
        return 3;
    }
    std::puts("held");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    if (ending == "exit") {
        std::puts("released");
        std::fflush(stdout);
        std::_Exit(0);
    }
    SCardEndTransaction(card, ending == "reset" ? SCARD_RESET_CARD : SCARD_LEAVE_CARD);
    std::puts("released");
    std::fflush(stdout);
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    return 0;
}
