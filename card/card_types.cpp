#include "card/card_types.h"

#include <algorithm>
#include <cstring>

namespace Token {

const std::vector<CardType>& registeredCardTypes() {
    static const std::vector<CardType> types = {
        {"UsbToken",
         {{0x3B, 0x8A, 0x80, 0x01, 0x5A, 0x4B, 0x56, 0x54, 0x4F, 0x4B, 0x45, 0x4E, 0x30, 0x31,
           0x16}}},
    };
    return types;
}

namespace {

const CardType* findType(const char* name) {
    for (const CardType& type : registeredCardTypes()) {
        if (type.name == name) return &type;
    }
    return nullptr;
}

bool answersTo(const CardType& type, const SCARD_READERSTATE& state) {
    const DWORD atrLength = std::min<DWORD>(state.cbAtr, sizeof state.rgbAtr);
    return std::any_of(type.atrs.begin(), type.atrs.end(), [&](const auto& atr) {
        return atr.size() == atrLength && std::equal(atr.begin(), atr.end(), state.rgbAtr);
    });
}

}  // namespace

LONG locateCards(SCARDCONTEXT context, const char* cards, SCARD_READERSTATE* states, DWORD count) {
    std::vector<const CardType*> wanted;
    for (const char* name = cards; *name != '\0'; name += std::strlen(name) + 1) {
        const CardType* type = findType(name);
        if (type == nullptr) return SCARD_E_UNKNOWN_CARD;
        wanted.push_back(type);
    }
    if (count == 0) return SCARD_S_SUCCESS;

    // Every state the caller does not know yet differs from the reader's, so this returns at
    // once; a time-out only means nothing changed and the event states are still filled in.
    const LONG rc = SCardGetStatusChange(context, 0, states, count);
    if (rc != SCARD_S_SUCCESS && rc != SCARD_E_TIMEOUT) return rc;

    for (DWORD i = 0; i < count; ++i) {
        states[i].dwEventState &= ~static_cast<DWORD>(SCARD_STATE_ATRMATCH);
        const bool match = (states[i].dwEventState & SCARD_STATE_PRESENT) != 0 &&
                           std::any_of(wanted.begin(), wanted.end(), [&](const CardType* type) {
                               return answersTo(*type, states[i]);
                           });
        if (match) states[i].dwEventState |= SCARD_STATE_ATRMATCH;
    }
    return SCARD_S_SUCCESS;
}

}  // namespace Token
