#pragma once

// The sensor records the two programs test writes: 340 bytes that say who wrote them, in
// which round and for which sensor, with a checksum, so that any mixture of two records or a
// partly written one is recognised.

#include <cstdint>
#include <optional>

#include "emulator/types.h"

namespace twoprograms {

inline constexpr std::uint16_t kBoard = 0x0005;
inline constexpr std::uint16_t kSensors[] = {0x1001, 0x2000};
inline constexpr char kTokenName[] = "Two programs";
// The records the token starts with are writer 0's, round 0.
inline constexpr std::uint32_t kSeedWriter = 0;
inline constexpr std::uint32_t kWriter = 1;

struct RecordMark {
    std::uint32_t writer = 0;
    std::uint32_t round = 0;
    std::uint16_t sensor = 0;
    bool operator==(const RecordMark&) const = default;
};

emulator::Bytes makeRecord(const RecordMark& mark);

// The mark of a complete record made by makeRecord; nothing for anything else.
std::optional<RecordMark> readRecord(const emulator::Bytes& bytes);

}  // namespace twoprograms
