#pragma once

#include <array>
#include <cstdint>

#include "card/access_rules.h"

namespace Token {

class SelectFileApdu;

// What a SELECT answer tells about a file, and what CREATE FILE needs to create one.
struct FileInfo {
    static constexpr std::uint8_t kDirectory = 0x38;
    static constexpr std::uint8_t kDataFile = 0x01;
    // Size of the file description CREATE FILE sends.
    static constexpr unsigned kEncodedSize = 56;

    FileInfo() = default;
    // A directory (size 0, descriptor 38 00).
    FileInfo(std::uint16_t fileId, const AccessRules& rules);
    // A transparent data file (descriptor 01 00).
    FileInfo(std::uint16_t fileId, const AccessRules& rules, std::uint16_t size);

    // Parses the file description in the answer of a sent SELECT. Raises Token::BadBuffer
    // when the answer is not a well-formed description.
    static FileInfo fromSelectAnswer(const SelectFileApdu& command);
    // Parses n answer data bytes (status word excluded) as a file description.
    static FileInfo parse(const std::uint8_t* data, std::uint32_t n);

    // The 56-byte description CREATE FILE sends.
    std::array<std::uint8_t, kEncodedSize> encode() const;

    bool isDataFile() const { return (descriptor[0] & kDirectory) == 0; }

    std::uint16_t fileId = 0;
    std::uint16_t size = 0;
    std::uint8_t descriptor[2] = {0, 0};
    AccessRules rules;
};

}  // namespace Token
