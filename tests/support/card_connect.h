#pragma once

#include <PCSC/winscard.h>

#include "card/card.h"

namespace rig {

// Connects card to the virtual token in reader `reader` of the sandbox with either protocol;
// returns the PC/SC code.
LONG connectCard(Token::Card& card, int reader, DWORD shareMode = SCARD_SHARE_SHARED);

}  // namespace rig
