#include "card/card.h"

#include <PCSC/reader.h>

#include <cstring>
#include <memory>
#include <new>

#include "card/broadcast.h"
#include "card/exception.h"

namespace Token {

Card::~Card() {
    if (card_ != 0) disconnect(SCARD_LEAVE_CARD);
    // A transaction that could not be ended (PC/SC gone) still lets its posts go.
    letPostsGo();
}

LONG Card::lockReader(const char* reader, DWORD timeoutMs) {
    openLock(reader);
    if (!lock_.isOpen()) return SCARD_S_SUCCESS;
    if (!lock_.wait(timeoutMs)) return SCARD_E_TIMEOUT;
    readerLockTaken_ = true;
    return SCARD_S_SUCCESS;
}

LONG Card::connect(const char* reader, DWORD shareMode, DWORD preferredProtocols,
                   DWORD* activeProtocol) {
    DWORD local = 0;
    DWORD* protocol = activeProtocol != nullptr ? activeProtocol : &local;
    SCARDHANDLE handle = 0;
    const LONG rc =
        SCardConnect(getContext(), reader, shareMode, preferredProtocols, &handle, protocol);
    if (rc != SCARD_S_SUCCESS) return rc;
    card_ = handle;
    protocol_ = *protocol;
    lockDepth_ = 0;
    if (!lock_.isOpen() || lockedReader_ != reader) openLock(reader);
    return rc;
}

LONG Card::disconnect(DWORD disposition) {
    // Disconnecting ends a transaction still held: its posts go out first.
    letPostsGo();
    const LONG rc = SCardDisconnect(card_, disposition);
    if (rc != SCARD_S_SUCCESS) return rc;
    card_ = 0;
    protocol_ = 0;
    lockDepth_ = 0;
    openLock(nullptr);
    return rc;
}

// Opens the system-wide lock of a reader (or just closes the open one when reader is null),
// dropping any hold on the old one. The lock is named after the PC/SC reader name, the one
// name of a reader that is known before connecting to it.
void Card::openLock(const char* reader) {
    if (lock_.isOpen()) lock_.close();
    readerLockTaken_ = false;
    lockedReader_.clear();
    if (reader == nullptr || !lock_.open(reader)) return;
    lockedReader_ = reader;
}

LONG Card::beginTransaction() {
    return SCardBeginTransaction(card_);
}

LONG Card::endTransaction(DWORD disposition) {
    return SCardEndTransaction(card_, disposition);
}

// PC/SC layers differ in whether they count nested transactions on one handle (pcsc-lite
// 1.9 does, others end them all at the first end), so the nesting is counted here and only
// the outermost level touches the lock and the transaction.
LONG Card::lock(DWORD timeoutMs) {
    if (lockDepth_ > 0) {
        ++lockDepth_;
        return SCARD_S_SUCCESS;
    }
    const bool taken = readerLockTaken_;
    readerLockTaken_ = false;
    if (!taken && lock_.isOpen() && !lock_.wait(timeoutMs)) return SCARD_E_TIMEOUT;
    const LONG rc = beginTransaction();
    if (rc != SCARD_S_SUCCESS) {
        if (lock_.isOpen()) lock_.release();
        return rc;
    }
    lockDepth_ = 1;
    holdLoginLogoutMessages();
    holdsPosts_ = true;
    return SCARD_S_SUCCESS;
}

LONG Card::unlock(DWORD disposition) {
    if (lockDepth_ == 0) return SCARD_S_SUCCESS;
    if (--lockDepth_ > 0) return SCARD_S_SUCCESS;
    letPostsGo();
    endTransaction(disposition);
    if (lock_.isOpen()) lock_.release();
    return SCARD_S_SUCCESS;
}

void Card::letPostsGo() {
    if (!holdsPosts_) return;
    holdsPosts_ = false;
    releaseLoginLogoutMessages();
}

LONG Card::status(char* readerName, DWORD* readerLength, DWORD* state, DWORD* protocol,
                  unsigned char* atr, DWORD* atrLength) {
    return SCardStatus(card_, readerName, readerLength, state, protocol, atr, atrLength);
}

DWORD Card::activeProtocol() {
    if (protocol_ != 0) return protocol_;
    DWORD readerLength = 0;
    DWORD state = 0;
    DWORD protocol = 0;
    DWORD atrLength = 0;
    const LONG rc =
        SCardStatus(card_, nullptr, &readerLength, &state, &protocol, nullptr, &atrLength);
    protocol_ = rc == SCARD_S_SUCCESS ? protocol : 0;
    return protocol_;
}

LONG Card::transmit(const unsigned char* send, DWORD sendLength, unsigned char* receive,
                    DWORD* receiveLength) {
    const SCARD_IO_REQUEST* pci = nullptr;
    switch (activeProtocol()) {
        case SCARD_PROTOCOL_T0:
            pci = SCARD_PCI_T0;
            break;
        case SCARD_PROTOCOL_T1:
            pci = SCARD_PCI_T1;
            break;
        case SCARD_PROTOCOL_RAW:
            pci = SCARD_PCI_RAW;
            break;
        default:
            break;
    }
    LONG rc = SCardTransmit(card_, pci, send, sendLength, nullptr, receive, receiveLength);
    // A token pulled out mid-command can be reported as a "successful" answer without its
    // status word; no caller may read that, or the buffer of a failed exchange, as an answer.
    if (rc == SCARD_S_SUCCESS && *receiveLength < 2) rc = SCARD_F_COMM_ERROR;
    if (rc != SCARD_S_SUCCESS) *receiveLength = 0;
    return rc;
}

LONG Card::readerName(CharString& out, bool systemName) {
    const DWORD attribute =
        systemName ? SCARD_ATTR_DEVICE_SYSTEM_NAME_A : SCARD_ATTR_DEVICE_FRIENDLY_NAME_A;
    DWORD length = 0;
    LONG rc = SCardGetAttrib(card_, attribute, nullptr, &length);
    // pcsc-lite may answer the size question with SCARD_E_INSUFFICIENT_BUFFER.
    if (rc != SCARD_S_SUCCESS && !(rc == SCARD_E_INSUFFICIENT_BUFFER && length > 0)) return rc;

    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[length + 1]);
    if (buffer == nullptr) throw BadAlloc();
    rc = SCardGetAttrib(card_, attribute, buffer.get(), &length);
    if (rc != SCARD_S_SUCCESS) return rc;

    // The text up to its NUL, which is added when the reader's answer has none.
    const char* text = reinterpret_cast<const char*>(buffer.get());
    const void* nul = std::memchr(text, '\0', length);
    const std::size_t n = nul != nullptr ? static_cast<const char*>(nul) - text : length;
    buffer[n] = '\0';
    out.assign(text, n + 1);
    return rc;
}

}  // namespace Token
