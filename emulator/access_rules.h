#pragma once

// Access rules of files, directories and PIN objects.
//
// A rule set has a presence mask (bit i = rule i present) and seven rules, each a condition
// byte and a 32-bit argument. A rule whose mask bit is clear allows the operation. Conditions:
//   0x00        always allowed
//   0x01, n     allowed while PIN object n is verified
//   0xFF        never allowed (so is any other condition value)
//
// What each rule index guards:
//   data file (EF):  0 READ BINARY, 1 UPDATE BINARY, 6 DELETE FILE of the file itself
//   directory (DF):  0 CREATE FILE inside it, 1 CREATE DO inside it, 6 DELETE FILE of the
//                    directory itself; SELECT and listing are always allowed
//   PIN object:      0 PUT DATA on it, 1 CHANGE REFERENCE DATA, 2 VERIFY, 6 delete
// The root directory is never deleted, whatever its rules say.

#include <array>
#include <cstdint>
#include <set>

#include "emulator/types.h"

namespace emulator {

namespace rule {
inline constexpr int kRead = 0;
inline constexpr int kUpdate = 1;
inline constexpr int kCreateFile = 0;
inline constexpr int kCreateDo = 1;
inline constexpr int kChangePin = 1;
inline constexpr int kVerify = 2;
inline constexpr int kDelete = 6;
}  // namespace rule

inline constexpr std::uint8_t kConditionAlways = 0x00;
inline constexpr std::uint8_t kConditionPin = 0x01;
inline constexpr std::uint8_t kConditionNever = 0xFF;

struct Rules {
    static constexpr std::size_t kCount = 7;
    static constexpr std::size_t kEncodedSize = 36;  // mask, 7 conditions, 7 x 4-byte arguments

    std::uint8_t mask = 0;
    std::array<std::uint8_t, kCount> conditions{};
    std::array<std::uint32_t, kCount> arguments{};

    // Rule i required: condition PIN n. Bits not listed stay absent.
    static Rules pinProtected(std::uint8_t mask, std::uint32_t pin);
    // The rules the formatting procedure gives its directories (mask 43) and PIN objects (47).
    static Rules systemDirectory();
    static Rules pinObject();

    void set(int index, std::uint8_t condition, std::uint32_t argument);
    bool allows(int index, const std::set<std::uint8_t>& verifiedPins) const;

    Bytes encode() const;  // 36 bytes: mask, conditions, arguments low byte first
    // Reads the first 36 bytes of `bytes` (the caller checks the length); mask bit 7 is dropped.
    static Rules decode(const std::uint8_t* bytes);

    bool operator==(const Rules&) const = default;
};

}  // namespace emulator
