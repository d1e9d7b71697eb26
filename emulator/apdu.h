#pragma once

// Parsing of command APDUs and the status words the token answers with.

#include <cstdint>
#include <optional>

#include "emulator/types.h"

namespace emulator {

namespace sw {
inline constexpr std::uint16_t kOk = 0x9000;
inline constexpr std::uint16_t kWrongLength = 0x6700;
inline constexpr std::uint16_t kSecurityNotSatisfied = 0x6982;
inline constexpr std::uint16_t kPinBlocked = 0x6983;
inline constexpr std::uint16_t kConditionsNotSatisfied = 0x6985;
inline constexpr std::uint16_t kNoCurrentFile = 0x6986;
inline constexpr std::uint16_t kWrongData = 0x6A80;
inline constexpr std::uint16_t kFileNotFound = 0x6A82;
inline constexpr std::uint16_t kNotEnoughMemory = 0x6A84;
inline constexpr std::uint16_t kWrongP1P2 = 0x6A86;
inline constexpr std::uint16_t kDataNotFound = 0x6A88;
inline constexpr std::uint16_t kFileExists = 0x6A89;
inline constexpr std::uint16_t kWrongOffset = 0x6B00;
inline constexpr std::uint16_t kUnknownInstruction = 0x6D00;
inline constexpr std::uint16_t kUnknownClass = 0x6E00;
inline constexpr std::uint16_t kTriesLeftBase = 0x63C0;  // + tries left (at most 15)
}  // namespace sw

// A short command APDU: CLA INS P1 P2 [Lc data] [Le]. Lc 0 and Le 0 stand for 256.
struct Apdu {
    std::uint8_t cla = 0;
    std::uint8_t ins = 0;
    std::uint8_t p1 = 0;
    std::uint8_t p2 = 0;
    bool hasData = false;
    Bytes data;
    std::optional<std::uint16_t> le;  // 1 to 256

    std::uint16_t p1p2() const { return static_cast<std::uint16_t>(p1 << 8 | p2); }
};

// Nothing when the bytes are not a well-formed short APDU (too short, or Lc disagreeing with
// the number of bytes received).
std::optional<Apdu> parseApdu(const Bytes& raw);

// The answer with no data: just the status word.
Bytes statusOnly(std::uint16_t status);
// Appends the status word to `data`.
Bytes withStatus(Bytes data, std::uint16_t status);

// 2- and 4-byte numbers inside command and answer data travel low byte first.
std::uint16_t readLe16(const std::uint8_t* bytes);
void appendLe16(Bytes& out, std::uint16_t value);
void appendLe32(Bytes& out, std::uint32_t value);

}  // namespace emulator
