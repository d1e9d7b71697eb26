#pragma once

#include <PCSC/winscard.h>

#include <cstdint>

#include "card/access_rules.h"
#include "card/exception.h"
#include "card/file_info.h"
#include "card/ocp.h"

namespace Token {

class Card;

// The status word of a command the token carried out (90 00).
inline constexpr std::uint16_t kStatusOk = 0x9000;

// One command and its answer. A command object is built, sent once, read and destroyed.
class ApduBasic {
  public:
    virtual ~ApduBasic() = default;
    // Sends the command and receives the answer; returns the PC/SC code of the exchange.
    virtual LONG transmit(Card& card) = 0;

    // The last two answer bytes, SW1 high; 0 when fewer than two bytes were received.
    std::uint16_t statusWord() const;
    // The answer buffer; the data bytes come first.
    const std::uint8_t* responseData() const { return answer_; }
    // Answer data bytes received (status word excluded); 0 when there are none.
    std::uint32_t responseLength() const;

  protected:
    ApduBasic() = default;
    ApduBasic(const ApduBasic&) = delete;
    ApduBasic& operator=(const ApduBasic&) = delete;

    // Bytes received, bounded by the answer buffer.
    std::uint32_t received() const;

    const std::uint8_t* send_ = nullptr;
    std::uint8_t* answer_ = nullptr;
    std::uint32_t sendLength_ = 0;
    // Before the exchange the answer capacity, after it the bytes received (status included).
    DWORD answerLength_ = 0;
    std::uint8_t hasData_ = 0;
    std::uint8_t hasLe_ = 0;
    std::uint32_t answerBufferSize_ = 0;
};

// A command with its own command and answer buffers.
class ApduS : public ApduBasic {
  public:
    static constexpr unsigned kCommandSize = 262;  // header, Lc, 256 data bytes, Le
    static constexpr unsigned kAnswerSize = 258;   // 256 data bytes, SW1 SW2
    static constexpr unsigned kMaxData = 256;

    // No command bytes yet; sending it fails with SCARD_E_INVALID_PARAMETER.
    ApduS();
    // A command of just its four header bytes (for example 80 7A 00 00).
    ApduS(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2);

    // Sends the command as T=0 expects: a command with data and Le goes out without its Le.
    // No GET RESPONSE, no retry. A command not built yet is not sent:
    // SCARD_E_INVALID_PARAMETER.
    LONG transmit(Card& card) override;

    // The bytes built, as held before sending (Le included).
    const std::uint8_t* commandBytes() const { return command_; }
    std::uint32_t commandLength() const { return sendLength_; }
    // Answer capacity before the exchange, bytes received after it.
    std::uint32_t answerLength() const { return static_cast<std::uint32_t>(answerLength_); }

  protected:
    // Builds the command: header; with data, Lc and Lc bytes of data (256 when Lc is 0;
    // zeros when data is null); with Le, the Le byte and an answer capacity of Le + 2
    // (258 when Le is 0).
    void build(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, bool withData,
               std::uint8_t lc, const std::uint8_t* data, bool withLe, std::uint8_t le);

  private:
    std::uint8_t command_[kCommandSize] = {};
    std::uint8_t answerBuffer_[kAnswerSize] = {};
};

// SELECT's arguments. data null means the command has no data field; le is 0 in practice.
struct SelectParams {
    std::uint8_t p1 = 0;
    std::uint8_t p2 = 0;
    std::uint8_t dataLength = 0;
    const std::uint8_t* data = nullptr;
    std::uint8_t le = 0;
};

// 00 A4 p1 p2 [Lc data] Le: select a file; the answer is its file description.
class SelectFileApdu : public ApduS {
  public:
    explicit SelectFileApdu(const SelectParams& params);
};

// 00 B0 offset Le: read up to 256 bytes of the current data file.
class ReadBinaryApdu : public ApduS {
  public:
    ReadBinaryApdu(std::uint16_t offset, std::uint8_t le);
};

// 00 D6 offset Lc data: write into the current data file (length 0 = 256 bytes).
class UpdateBinaryApdu : public ApduS {
  public:
    UpdateBinaryApdu(std::uint16_t offset, const std::uint8_t* data, std::uint8_t length);
};

// 00 E0 00 00 Lc description: create a directory or data file in the current directory.
class CreateFileApdu : public ApduS {
  public:
    explicit CreateFileApdu(const FileInfo& info);
};

// 00 E4 00 00 [02 FileId]: delete the current file, or the named file of the current directory.
class DeleteFileApdu : public ApduS {
  public:
    DeleteFileApdu();
    explicit DeleteFileApdu(std::uint16_t fileId);
};

// 00 20 00 reference Lc PIN: log in. After a success (code 0, 9000) the login/logout
// notification is posted with the message parameter, unless broadcast is switched off.
class VerifyApdu : public ApduS {
  public:
    VerifyApdu(std::uint8_t reference, const std::uint8_t* data, std::uint8_t length,
               std::uint32_t parameter = 0);
    LONG transmit(Card& card) override;
    void setBroadcast(bool on) { broadcast_ = on; }

  private:
    bool broadcast_ = true;
    std::uint32_t parameter_;
};

// 80 40 00 00: log out (drop all verified PINs); posts like VerifyApdu after a success.
class ResetAccessRightsApdu : public ApduS {
  public:
    explicit ResetAccessRightsApdu(std::uint32_t parameter = 0);
    LONG transmit(Card& card) override;
    void setBroadcast(bool on) { broadcast_ = on; }

  private:
    bool broadcast_ = true;
    std::uint32_t parameter_;
};

// 00 24 01 reference Lc PIN: set a new PIN after the right login.
class ChangeReferenceDataApdu : public ApduS {
  public:
    ChangeReferenceDataApdu(std::uint8_t reference, const std::uint8_t* data, std::uint8_t length);
};

// 00 CA p1 p2 Le: read a token property.
class GetDataApdu : public ApduS {
  public:
    GetDataApdu(std::uint8_t p1, std::uint8_t p2, std::uint8_t le);
};

// 00 CA 01 81 Le: the token's 4-byte ID, low byte first.
class GetTokenIdApdu : public GetDataApdu {
  public:
    explicit GetTokenIdApdu(std::uint8_t le);
};

// 00 CA 01 8A Le: the token's free memory in bytes, 4 bytes low byte first.
class GetTokenFreememApdu : public GetDataApdu {
  public:
    explicit GetTokenFreememApdu(std::uint8_t le);
};

// 00 DA p1 p2 Lc data: write a token property or object; built by set().
class PutDataApdu : public ApduS {
  public:
    PutDataApdu() = default;
    void set(std::uint8_t p1, std::uint8_t p2, std::uint8_t length, const std::uint8_t* data);
};

// 00 DA 01 62 Lc template: create a data object (a PIN) in the current directory. A template
// longer than 256 bytes (a value over 199 bytes) cannot be sent: the command stays unbuilt.
class CreateDOApdu : public PutDataApdu {
  public:
    explicit CreateDOApdu(const Ocp& ocp);
};

}  // namespace Token
