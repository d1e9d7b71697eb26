#pragma once

// The byte templates inside commands and answers: the file description (FCP) of SELECT
// answers and CREATE FILE commands, and the data-object template of CREATE DO.

#include <array>
#include <cstdint>
#include <optional>

#include "emulator/access_rules.h"
#include "emulator/file_tree.h"
#include "emulator/types.h"

namespace emulator {

inline constexpr std::uint8_t kDirectoryDescriptor = 0x38;
inline constexpr std::uint8_t kDataFileDescriptor = 0x01;

// 62 36 80 02 size 82 02 desc 00 83 02 id 86 28 <rules, 4 zero bytes>.
Bytes buildFcp(const Node& node);

struct FileDescription {
    std::uint16_t id = 0;
    bool directory = false;
    std::uint16_t size = 0;
    Rules rules;
};
// Parses a CREATE FILE template: 62 L followed by exactly L bytes of tag-length-value entries
// in any order; tags 82, 83 and 86 required, 80 optional (size 0). Nothing when malformed or
// when the descriptor is neither a directory nor a transparent data file.
std::optional<FileDescription> parseFcp(const Bytes& data);

struct PinTemplate {
    std::uint8_t number = 0;
    std::uint8_t pinClass = 0;
    std::array<std::uint8_t, 3> options{};
    Bytes value;
    Rules rules;
};
// Parses a CREATE DO template (no outer tag): 80 02 value length, 83 02 class number,
// 85 03 options, optional A5 value, 86 rules. Nothing when malformed, when the value length
// disagrees with A5, or when the number is 0.
std::optional<PinTemplate> parsePinTemplate(const Bytes& data);

}  // namespace emulator
