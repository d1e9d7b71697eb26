/*
 * Builds and checks the test's sensor records as little-endian 32-bit words: writer, round,
 * sensor, filler derived from those three, and a closing FNV-1a checksum of every word before it.
 * readRecord accepts bytes only when makeRecord rebuilds them exactly from the mark they carry.
 */
#include "tests/store/two_programs_record.h"

#include <cstddef>

#include "emulator/token_state.h"

namespace twoprograms {

namespace {

// With the header's 340 bytes this gives 85 words: words 3 to 83 are filler and word 84 the
// checksum.
constexpr std::size_t kWords = emulator::kSensorRecordSize / 4;
constexpr std::size_t kChecksumWord = kWords - 1;

void putWord(emulator::Bytes& bytes, std::size_t word, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[4 * word + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t word(const emulator::Bytes& bytes, std::size_t index) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{bytes[4 * index + i]} << (8 * i);
    return value;
}

// FNV-1a over every byte before the checksum word.
std::uint32_t checksum(const emulator::Bytes& bytes) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < 4 * kChecksumWord; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

}  // namespace

emulator::Bytes makeRecord(const RecordMark& mark) {
    emulator::Bytes bytes(emulator::kSensorRecordSize);
    putWord(bytes, 0, mark.writer);
    putWord(bytes, 1, mark.round);
    putWord(bytes, 2, mark.sensor);
    for (std::size_t i = 3; i < kChecksumWord; ++i) {
        putWord(bytes, i,
                (mark.writer * 0x9E3779B1u) ^ (mark.round * 0x85EBCA6Bu) ^
                    (std::uint32_t{mark.sensor} << 16) ^
                    static_cast<std::uint32_t>(i * 0x01000193u));
    }
    putWord(bytes, kChecksumWord, checksum(bytes));
    return bytes;
}

std::optional<RecordMark> readRecord(const emulator::Bytes& bytes) {
    if (bytes.size() != emulator::kSensorRecordSize) return std::nullopt;
    // Word 2 above 0xFFFF cannot be a sensor, which RecordMark holds in 16 bits.
    if (word(bytes, kChecksumWord) != checksum(bytes) || word(bytes, 2) > 0xFFFF) {
        return std::nullopt;
    }
    const RecordMark mark{word(bytes, 0), word(bytes, 1),
                          static_cast<std::uint16_t>(word(bytes, 2))};
    // Rebuilding compares every filler word too, so bytes whose checksum fits but whose filler
    // belongs to another mark are refused.
    if (makeRecord(mark) != bytes) return std::nullopt;
    return mark;
}

}  // namespace twoprograms
