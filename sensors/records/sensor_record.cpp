/*
 * Keeps a sensor record as its 340 raw bytes and reads or writes any of its 85 words as four
 * little-endian bytes. The integer and float accessors reinterpret the same 32 bits with no
 * numeric conversion. Every access first checks the word number through WordOffset.
 */
#include "sensors/records/sensor_record.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace {

// Word n starts at byte 4n, so word 84 covers bytes 336 to 339, the last four of the 340.
std::size_t WordOffset(int word) {
    if (word < 0 || word >= SensorRecord::kWordCount) {
        throw std::out_of_range("sensor record word " + std::to_string(word));
    }
    return static_cast<std::size_t>(word) * 4;
}

}  // namespace

std::uint32_t SensorRecord::wordBits(int word) const {
    const std::size_t at = WordOffset(word);
    // The word is assembled byte by byte, so the result is the same on hosts of either byte order.
    return static_cast<std::uint32_t>(bytes_[at]) |
           static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes_[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
}

void SensorRecord::setWordBits(int word, std::uint32_t bits) {
    const std::size_t at = WordOffset(word);
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t SensorRecord::intWord(int word) const {
    // A two's-complement reinterpretation: bits 0xFFFFFFFF read as -1.
    return static_cast<std::int32_t>(wordBits(word));
}

void SensorRecord::setIntWord(int word, std::int32_t value) {
    setWordBits(word, static_cast<std::uint32_t>(value));
}

float SensorRecord::floatWord(int word) const {
    // bit_cast keeps the bit pattern, so a stored -0.0 or NaN comes back with the same bits.
    return std::bit_cast<float>(wordBits(word));
}

void SensorRecord::setFloatWord(int word, float value) {
    setWordBits(word, std::bit_cast<std::uint32_t>(value));
}
