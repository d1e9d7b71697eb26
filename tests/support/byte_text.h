#pragma once

// Bytes as tests show them: upper-case hex pairs separated by blanks ("00 A4 08 04").

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rig {

std::string hexText(const std::uint8_t* bytes, std::size_t count);
std::string hexText(const std::vector<std::uint8_t>& bytes);
// The first four bytes of a command: "CLA INS P1 P2".
std::string headerText(const std::vector<std::uint8_t>& command);
// The bytes of hex pairs separated by blanks.
std::vector<std::uint8_t> fromHex(const std::string& text);

}  // namespace rig
