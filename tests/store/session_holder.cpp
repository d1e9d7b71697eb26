// Holds a token in a session of this program, in a process of its own, for tests of what a
// second session sees meanwhile.
//
//   session_holder TOKEN_NUMBER
//
// Opens a session without login on the token, prints "held" and keeps the session until it
// is killed. Exit codes: 2 bad arguments, 3 the session could not be opened.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "card/context.h"
#include "store/session.h"

int main(int argc, char** argv) {
    std::uint16_t tokenNumber = 0;
    const std::string_view number = argc == 2 ? argv[1] : "";
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), tokenNumber);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size()) {
        std::fputs("usage: session_holder TOKEN_NUMBER\n", stderr);
        return 2;
    }
    // Only "held" goes to the test; the session's own lines are not needed.
    SetDiagnosticStreams(nullptr, stderr);
    try {
        Token::Context context;
        CardGuard session = OpenTokenSession(LoginKind::None, context, tokenNumber);
        std::puts("held");
        std::fflush(stdout);
        for (;;) ::pause();
    } catch (const rtError&) {
        return 3;
    }
}
