#pragma once

// A sensor's parameter record: 85 numbered 32-bit words, 340 bytes, every word little-endian.
// Words 29 to 59 are single-precision floats, the others signed integers, of which 2, 8 and
// 14 are on/off flags. The word number is the word's one identity: the Tag of its editor
// control and its key in a parameter file.

#include <array>
#include <cstddef>
#include <cstdint>

class SensorRecord {
  public:
    static constexpr int kWordCount = 85;
    static constexpr std::size_t kByteCount = 340;
    using Bytes = std::array<std::uint8_t, kByteCount>;

    SensorRecord() = default;  // all zero: every integer 0, every float +0.0
    explicit SensorRecord(const Bytes& bytes) : bytes_(bytes) {}

    // Word access, whatever the host's byte order. A word number outside 0 to 84 throws
    // std::out_of_range.
    std::uint32_t wordBits(int word) const;
    void setWordBits(int word, std::uint32_t bits);
    std::int32_t intWord(int word) const;
    void setIntWord(int word, std::int32_t value);
    float floatWord(int word) const;
    void setFloatWord(int word, float value);

    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }

    bool operator==(const SensorRecord&) const = default;

  private:
    Bytes bytes_{};
};
