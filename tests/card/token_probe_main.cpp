// token_probe READER: connects to the reader, sends GET DATA (token ID) and writes "A" when
// the token answered 9000, "F" otherwise.
#include <cstdio>

#include "card/apdu.h"
#include "card/card.h"
#include "card/context.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Token::Context context;
    Token::Card card(0);
    bool answered = false;
    if (context.establish(SCARD_SCOPE_USER) == SCARD_S_SUCCESS) {
        card.setContext(context.getContext());
        if (card.connect(argv[1], SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1) ==
            SCARD_S_SUCCESS) {
            Token::GetTokenIdApdu id(4);
            answered = id.transmit(card) == SCARD_S_SUCCESS && id.statusWord() == 0x9000;
        }
    }
    std::fputs(answered ? "A" : "F", stdout);
    std::fflush(stdout);
    return 0;
}
