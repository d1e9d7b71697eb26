/*
 * refresh lists the PC/SC readers and passes up to kMaxReaders of them to locateCards for the
 * token card type. It keeps the names of the matching readers as a new[] multi-string, which
 * nextReader then walks by position.
 */
#include "card/database.h"

#include <cstring>

#include "card/auto_alloc_ptr.h"
#include "card/card_types.h"
#include "card/char_string.h"

namespace Token {

namespace {
// The card type of our tokens, as a multi-string of one name.
constexpr char kTokenCards[] = "UsbToken\0";
}  // namespace

Database::~Database() {
    delete[] readers_;
}

LONG Database::refresh() {
    // The old list goes first, so every return below, failing or not, leaves either no list or the
    // new one.
    delete[] readers_;
    readers_ = nullptr;

    AutoAllocPtr<char*> all(getContext());
    DWORD length = SCARD_AUTOALLOCATE;
    const LONG rc =
        SCardListReaders(getContext(), nullptr, reinterpret_cast<LPSTR>(all.slot()), &length);
    if (rc != SCARD_S_SUCCESS) {
        all.setLength(rc);
        return rc == SCARD_E_NO_READERS_AVAILABLE ? SCARD_S_SUCCESS : rc;
    }
    all.setLength(static_cast<LONG>(length));
    if (all.get() == nullptr) return SCARD_S_SUCCESS;

    // The names of the first readers; the list is walked only within the length PC/SC gave.
    SCARD_READERSTATE states[kMaxReaders] = {};
    DWORD count = 0;
    const char* end = all.get() + length;
    for (const char* name = all.get(); count < kMaxReaders && name < end && *name != '\0';) {
        const void* nul = std::memchr(name, '\0', static_cast<std::size_t>(end - name));
        if (nul == nullptr) break;
        states[count].szReader = name;
        // An unaware current state differs from whatever PC/SC sees, so the status query returns
        // every reader's state at once.
        states[count].dwCurrentState = SCARD_STATE_UNAWARE;
        ++count;
        name = static_cast<const char*>(nul) + 1;
    }

    const LONG located = locateCards(getContext(), kTokenCards, states, count);
    if (located != SCARD_S_SUCCESS) return located;

    CharString found;
    for (DWORD i = 0; i < count; ++i) {
        if ((states[i].dwEventState & SCARD_STATE_ATRMATCH) != 0) found.append(states[i].szReader);
    }
    // The empty name ends the multi-string. With no match the list is only this terminator, and
    // nextReader finds nothing.
    found.append("");
    readers_ = found.release();
    return SCARD_S_SUCCESS;
}

const char* Database::nextReader(std::uint32_t& index) const {
    if (readers_ == nullptr) return nullptr;
    const char* name = readers_;
    // Walks from the start on every call. For the list A, B and index 1 it skips A, returns B and
    // sets index to 2.
    for (std::uint32_t skipped = 0; skipped < index && *name != '\0'; ++skipped) {
        name += std::strlen(name) + 1;
    }
    if (*name == '\0') return nullptr;
    ++index;
    return name;
}

}  // namespace Token
