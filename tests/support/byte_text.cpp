/*
 * Formats bytes as upper-case hex pairs separated by single blanks and parses such text back into
 * bytes; headerText shows only the first four bytes of a command, or all of them when it is
 * shorter.
 */
#include "tests/support/byte_text.h"

#include <algorithm>
#include <sstream>

namespace rig {

std::string hexText(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        // The high nibble picks the first digit and the low nibble the second, so 0xA4 gives "A4".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    return hexText(bytes.data(), bytes.size());
}

std::string headerText(const std::vector<std::uint8_t>& command) {
    return hexText(command.data(), std::min<std::size_t>(command.size(), 4));
}

std::vector<std::uint8_t> fromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    // Tokens are split on any whitespace, so several blanks or line breaks between pairs still
    // separate them.
    for (std::string byte; in >> byte;) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return bytes;
}

}  // namespace rig
