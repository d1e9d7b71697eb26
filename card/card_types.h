#pragma once

#include <PCSC/winscard.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Token {

// A card type known to this system: its name and the ATRs its cards answer with.
struct CardType {
    std::string name;
    std::vector<std::vector<std::uint8_t>> atrs;
};

// The registered card types. This is the one place where names and ATRs are added.
const std::vector<CardType>& registeredCardTypes();

// SCardLocateCards for pcsc-lite, which has none: reads each reader's state and ATR
// (SCardGetStatusChange, timeout 0, the caller's current states) and sets
// SCARD_STATE_ATRMATCH in dwEventState where the card's ATR is one of the card types named
// in the multi-string cards. A name that is not registered gives SCARD_E_UNKNOWN_CARD.
LONG locateCards(SCARDCONTEXT context, const char* cards, SCARD_READERSTATE* states, DWORD count);

}  // namespace Token
