/*
 * Decides which card types the readers' cards belong to. knownCardTypes joins the built-in type
 * with the card-type file's entries. locateCards reads every reader's state with
 * SCardGetStatusChange, then sets SCARD_STATE_ATRMATCH where the card's ATR fits a pattern of a
 * requested type. AtrPattern::matches does the bit comparison, and answersTo applies it to one
 * reader state.
 */
#include "card/card_types.h"

#include <algorithm>
#include <cstring>

#include "card/card_type_file.h"

namespace Token {

const char kCardTypeFile[] = ZKV_CARD_TYPE_FILE;

namespace {

// The virtual token's ATR, compared exactly.
CardType builtInCardType() {
    const std::vector<std::uint8_t> atr = {0x3B, 0x8A, 0x80, 0x01, 0x5A, 0x4B, 0x56, 0x54,
                                           0x4F, 0x4B, 0x45, 0x4E, 0x30, 0x31, 0x16};
    return {"UsbToken", {{atr, std::vector<std::uint8_t>(atr.size(), 0xFF)}}};
}

const CardType* findType(const std::vector<CardType>& types, const char* name) {
    for (const CardType& type : types) {
        if (type.name == name) return &type;
    }
    return nullptr;
}

bool answersTo(const CardType& type, const SCARD_READERSTATE& state) {
    // cbAtr is capped at the size of rgbAtr, so a larger reported length never reads past the
    // array.
    const DWORD atrLength = std::min<DWORD>(state.cbAtr, sizeof state.rgbAtr);
    return std::any_of(type.atrs.begin(), type.atrs.end(), [&](const AtrPattern& pattern) {
        return pattern.matches(state.rgbAtr, atrLength);
    });
}

}  // namespace

bool AtrPattern::matches(const std::uint8_t* cardAtr, std::size_t length) const {
    // Different lengths never match, and a mask of another size rejects every ATR. Example: atr 3B
    // 80 with mask FF F0 accepts a card ATR 3B 8F, because (8F ^ 80) & F0 is 0.
    if (length != atr.size() || mask.size() != atr.size()) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (((cardAtr[i] ^ atr[i]) & mask[i]) != 0) return false;
    }
    return true;
}

std::vector<CardType> knownCardTypes(const std::string& cardTypeFile) {
    // The built-in type comes first, so a file line with its name adds ATRs to it instead of
    // creating a second type with the same name.
    std::vector<CardType> types = {builtInCardType()};
    for (CardType& read : readCardTypeFile(cardTypeFile)) {
        auto known = std::find_if(types.begin(), types.end(),
                                  [&](const CardType& type) { return type.name == read.name; });
        if (known == types.end()) {
            types.push_back(std::move(read));
        } else {
            known->atrs.insert(known->atrs.end(), read.atrs.begin(), read.atrs.end());
        }
    }
    return types;
}

LONG locateCards(SCARDCONTEXT context, const char* cards, SCARD_READERSTATE* states, DWORD count,
                 const std::vector<CardType>& types) {
    std::vector<const CardType*> wanted;
    // Every name is checked before PC/SC is asked, so an unknown name fails even when count is 0.
    for (const char* name = cards; *name != '\0'; name += std::strlen(name) + 1) {
        const CardType* type = findType(types, name);
        if (type == nullptr) return SCARD_E_UNKNOWN_CARD;
        wanted.push_back(type);
    }
    if (count == 0) return SCARD_S_SUCCESS;

    // Every state the caller does not know yet differs from the reader's, so this returns at
    // once; a time-out only means nothing changed and the event states are still filled in.
    const LONG rc = SCardGetStatusChange(context, 0, states, count);
    if (rc != SCARD_S_SUCCESS && rc != SCARD_E_TIMEOUT) return rc;

    for (DWORD i = 0; i < count; ++i) {
        // The match bit is cleared first, so one left by the caller or by PC/SC never survives for
        // a reader that does not match. Only a reader with a present card can match.
        states[i].dwEventState &= ~static_cast<DWORD>(SCARD_STATE_ATRMATCH);
        const bool match = (states[i].dwEventState & SCARD_STATE_PRESENT) != 0 &&
                           std::any_of(wanted.begin(), wanted.end(), [&](const CardType* type) {
                               return answersTo(*type, states[i]);
                           });
        if (match) states[i].dwEventState |= SCARD_STATE_ATRMATCH;
    }
    return SCARD_S_SUCCESS;
}

LONG locateCards(SCARDCONTEXT context, const char* cards, SCARD_READERSTATE* states, DWORD count) {
    return locateCards(context, cards, states, count, knownCardTypes(kCardTypeFile));
}

}  // namespace Token
