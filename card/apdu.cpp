/*
 * Builds each token command's bytes in ApduS::build and sends them through Card::transmit; the
 * subclasses only choose the header, the data and Le. An answer is read by bounding the received
 * count by the buffer and taking its last two bytes as the status word. Login and logout go
 * through a shared helper that posts the notification only after an exchange with code 0 and
 * status 9000.
 */
#include "card/apdu.h"

#include <algorithm>

#include "card/broadcast.h"
#include "card/card.h"

namespace Token {

namespace {}  // namespace

std::uint32_t ApduBasic::received() const {
    // The min guards against a reported count beyond the buffer; after a failed exchange
    // Card::transmit sets the count to 0, so the status word and the response length both read 0.
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(answerLength_), answerBufferSize_);
}

std::uint16_t ApduBasic::statusWord() const {
    const std::uint32_t n = received();
    if (n < 2) return 0;
    // SW1 is the second-to-last byte received, so an answer ending 6A 82 gives 0x6A82.
    return static_cast<std::uint16_t>((answer_[n - 2] << 8) | answer_[n - 1]);
}

std::uint32_t ApduBasic::responseLength() const {
    const std::uint32_t n = received();
    return n < 2 ? 0 : n - 2;
}

ApduS::ApduS() {
    // Points the base's pointers at this object's own buffers; an answer capacity of 2 leaves room
    // for just a status word until build sets an Le.
    send_ = command_;
    answer_ = answerBuffer_;
    answerBufferSize_ = kAnswerSize;
    answerLength_ = 2;
}

ApduS::ApduS(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2) : ApduS() {
    build(cla, ins, p1, p2, false, 0, nullptr, false, 0);
}

void ApduS::build(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                  bool withData, std::uint8_t lc, const std::uint8_t* data, bool withLe,
                  std::uint8_t le) {
    std::uint32_t n = 0;
    command_[n++] = cla;
    command_[n++] = ins;
    command_[n++] = p1;
    command_[n++] = p2;
    hasData_ = 0;
    hasLe_ = 0;
    answerLength_ = 2;
    if (withData) {
        // Lc 0 stands for 256 bytes, so data must then hold 256 bytes; Lc 0x10 copies 16 bytes and
        // n becomes 4 + 1 + 16 = 21.
        const std::uint32_t count = lc == 0 ? kMaxData : lc;
        command_[n++] = lc;
        if (data != nullptr) {
            std::copy(data, data + count, command_ + n);
        } else {
            std::fill(command_ + n, command_ + n + count, 0);
        }
        n += count;
        hasData_ = 1;
    }
    if (withLe) {
        command_[n++] = le;
        hasLe_ = 1;
        // Le 0x20 gives a capacity of 34; Le 0 gives 258, the whole answer buffer.
        answerLength_ = (le == 0 ? kMaxData : le) + 2u;
    }
    sendLength_ = n;
}

LONG ApduS::transmit(Card& card) {
    if (sendLength_ < 4) return SCARD_E_INVALID_PARAMETER;
    std::uint8_t scratch[kCommandSize];
    std::copy(command_, command_ + sendLength_, scratch);
    // T=0 carries no Le after data: a command with both goes out without its Le byte.
    const DWORD length = hasData_ && hasLe_ ? sendLength_ - 1 : sendLength_;
    return card.transmit(scratch, length, answer_, &answerLength_);
}

SelectFileApdu::SelectFileApdu(const SelectParams& params) {
    build(0x00, 0xA4, params.p1, params.p2, params.data != nullptr, params.dataLength, params.data,
          true, params.le);
}

ReadBinaryApdu::ReadBinaryApdu(std::uint16_t offset, std::uint8_t le) {
    build(0x00, 0xB0, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
          false, 0, nullptr, true, le);
}

UpdateBinaryApdu::UpdateBinaryApdu(std::uint16_t offset, const std::uint8_t* data,
                                   std::uint8_t length) {
    build(0x00, 0xD6, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
          true, length, data, false, 0);
}

CreateFileApdu::CreateFileApdu(const FileInfo& info) {
    // description is a local, but build copies its bytes into command_ before the constructor
    // returns.
    const auto description = info.encode();
    build(0x00, 0xE0, 0x00, 0x00, true, FileInfo::kEncodedSize, description.data(), false, 0);
}

DeleteFileApdu::DeleteFileApdu() {
    build(0x00, 0xE4, 0x00, 0x00, false, 0, nullptr, false, 0);
}

DeleteFileApdu::DeleteFileApdu(std::uint16_t fileId) {
    // The file ID goes low byte first, so 0x1234 is sent as 34 12.
    const std::uint8_t id[2] = {static_cast<std::uint8_t>(fileId),
                                static_cast<std::uint8_t>(fileId >> 8)};
    build(0x00, 0xE4, 0x00, 0x00, true, sizeof id, id, false, 0);
}

namespace {
// Sends the command; after a successful login or logout tells the other programs.
LONG transmitAndAnnounce(ApduS& command, Card& card, bool broadcast, std::uint32_t parameter) {
    // The qualified name calls the base send directly, so the virtual override that led here is
    // not entered again.
    const LONG rc = command.ApduS::transmit(card);
    if (rc == SCARD_S_SUCCESS && command.statusWord() == kStatusOk && broadcast) {
        postLoginLogoutMessage(parameter, 0);
    }
    return rc;
}
}  // namespace

VerifyApdu::VerifyApdu(std::uint8_t reference, const std::uint8_t* data, std::uint8_t length,
                       std::uint32_t parameter)
    : parameter_(parameter) {
    build(0x00, 0x20, 0x00, reference, true, length, data, false, 0);
}

LONG VerifyApdu::transmit(Card& card) {
    return transmitAndAnnounce(*this, card, broadcast_, parameter_);
}

ResetAccessRightsApdu::ResetAccessRightsApdu(std::uint32_t parameter) : parameter_(parameter) {
    build(0x80, 0x40, 0x00, 0x00, false, 0, nullptr, false, 0);
}

LONG ResetAccessRightsApdu::transmit(Card& card) {
    return transmitAndAnnounce(*this, card, broadcast_, parameter_);
}

ChangeReferenceDataApdu::ChangeReferenceDataApdu(std::uint8_t reference, const std::uint8_t* data,
                                                 std::uint8_t length) {
    build(0x00, 0x24, 0x01, reference, true, length, data, false, 0);
}

GetDataApdu::GetDataApdu(std::uint8_t p1, std::uint8_t p2, std::uint8_t le) {
    build(0x00, 0xCA, p1, p2, false, 0, nullptr, true, le);
}

GetTokenIdApdu::GetTokenIdApdu(std::uint8_t le) : GetDataApdu(0x01, 0x81, le) {}

GetTokenFreememApdu::GetTokenFreememApdu(std::uint8_t le) : GetDataApdu(0x01, 0x8A, le) {}

void PutDataApdu::set(std::uint8_t p1, std::uint8_t p2, std::uint8_t length,
                      const std::uint8_t* data) {
    build(0x00, 0xDA, p1, p2, true, length, data, false, 0);
}

CreateDOApdu::CreateDOApdu(const Ocp& ocp) {
    // Exactly 256 bytes still fits: the size casts to Lc 0, which build reads back as 256 data
    // bytes.
    const std::vector<std::uint8_t> content = ocp.encode();
    if (content.size() > kMaxData) return;  // cannot be sent: stays unbuilt
    set(0x01, 0x62, static_cast<std::uint8_t>(content.size()), content.data());
}

}  // namespace Token
