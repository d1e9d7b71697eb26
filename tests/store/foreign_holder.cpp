// A PC/SC program that knows nothing of this program's reader lock: it holds a transaction on
// a reader for a while, for tests of what a session of this program does meanwhile.
//
//   foreign_holder READER HOLD_MS
//
// Connects shared, begins a transaction, prints "held", waits HOLD_MS, ends the transaction,
// prints "released" and exits 0. Exit codes: 2 bad arguments, 3 a PC/SC call failed.
#include <PCSC/winscard.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    unsigned long holdMs = 0;
    const std::string_view hold = argc == 3 ? argv[2] : "";
    const auto [end, ec] = std::from_chars(hold.data(), hold.data() + hold.size(), holdMs);
    if (hold.empty() || ec != std::errc() || end != hold.data() + hold.size()) {
        std::fputs("usage: foreign_holder READER HOLD_MS\n", stderr);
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
    SCardEndTransaction(card, SCARD_LEAVE_CARD);
    std::puts("released");
    std::fflush(stdout);
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    return 0;
}
