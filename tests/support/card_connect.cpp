/*
 * Connects a card object to the sandbox reader with the given index, offering both T=0 and T=1.
 */
#include "tests/support/card_connect.h"

#include "tests/support/token_rig.h"

namespace rig {

LONG connectCard(Token::Card& card, int reader, DWORD shareMode) {
    return card.connect(readerName(reader).c_str(), shareMode,
                        SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1);
}

}  // namespace rig
