/*
 * Wraps pcsc-lite in an object that holds one context for its whole life and at most one card
 * handle. connect first drops any previous handle, then connects in shared mode allowing T=0 or
 * T=1. transmit and atr use the handle and protocol that connect stored. disconnect, which the
 * destructor also calls, leaves the card in the reader.
 */
#include "tests/emulator/pcsc_client.h"

#include <stdexcept>

namespace emulator::test {

PcscConnection::PcscConnection() {
    const LONG rc = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_);
    // Throws with pcsc-lite's error text, so a missing pcscd shows up at construction.
    if (rc != SCARD_S_SUCCESS) throw std::runtime_error(pcsc_stringify_error(rc));
}

PcscConnection::~PcscConnection() {
    disconnect();
    SCardReleaseContext(context_);
}

LONG PcscConnection::connect(const std::string& reader) {
    disconnect();
    return SCardConnect(context_, reader.c_str(), SCARD_SHARE_SHARED,
                        SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol_);
}

Exchange PcscConnection::transmit(const Bytes& command) {
    // Picks the protocol header to match the protocol negotiated by connect.
    const SCARD_IO_REQUEST* pci = protocol_ == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    Exchange exchange;
    // Makes room for 256 data bytes plus the two status bytes.
    exchange.answer.resize(258);
    DWORD length = exchange.answer.size();
    exchange.rc = SCardTransmit(card_, pci, command.data(), command.size(), nullptr,
                                exchange.answer.data(), &length);
    // On error the answer is emptied, so it is shorter than a status word.
    exchange.answer.resize(exchange.rc == SCARD_S_SUCCESS ? length : 0);
    return exchange;
}

Bytes PcscConnection::atr() {
    Bytes atr(MAX_ATR_SIZE);
    DWORD atrLength = atr.size();
    DWORD state = 0;
    DWORD protocol = 0;
    // Passing a null name with length 0 means the reader name is not requested.
    DWORD nameLength = 0;
    if (SCardStatus(card_, nullptr, &nameLength, &state, &protocol, atr.data(), &atrLength) !=
        SCARD_S_SUCCESS) {
        return {};
    }
    atr.resize(atrLength);
    return atr;
}

void PcscConnection::disconnect() {
    if (card_) SCardDisconnect(card_, SCARD_LEAVE_CARD);
    // card_ 0 marks no connection, so repeated calls and the destructor disconnect at most once.
    card_ = 0;
}

}  // namespace emulator::test
