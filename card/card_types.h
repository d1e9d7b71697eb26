#pragma once

#include <PCSC/winscard.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Token {

// An ATR with a mask: a card answers to it when its ATR has the same length and agrees with
// atr on every bit that is set in mask (as long as atr; all ones compares exactly).
struct AtrPattern {
    std::vector<std::uint8_t> atr;
    std::vector<std::uint8_t> mask;

    bool matches(const std::uint8_t* cardAtr, std::size_t length) const;
};

// A card type known to this system: its name and the ATRs its cards answer with.
struct CardType {
    std::string name;
    std::vector<AtrPattern> atrs;
};

// The system-wide card-type file the installed program reads.
extern const char kCardTypeFile[];

// The built-in card type (the virtual token) joined with the entries of the card-type file
// at cardTypeFile (see readCardTypeFile), read anew on every call. Entries with a name that
// is already known add ATRs to that type.
std::vector<CardType> knownCardTypes(const std::string& cardTypeFile);

// SCardLocateCards for pcsc-lite, which has none: reads each reader's state and ATR
// (SCardGetStatusChange, timeout 0, the caller's current states) and sets
// SCARD_STATE_ATRMATCH in dwEventState where the card's ATR is one of the card types named
// in the multi-string cards. A name that is not among types gives SCARD_E_UNKNOWN_CARD.
LONG locateCards(SCARDCONTEXT context, const char* cards, SCARD_READERSTATE* states, DWORD count,
                 const std::vector<CardType>& types);
// The same with the known card types of the system-wide card-type file.
LONG locateCards(SCARDCONTEXT context, const char* cards, SCARD_READERSTATE* states, DWORD count);

}  // namespace Token
