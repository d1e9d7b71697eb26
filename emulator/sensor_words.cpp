#include "emulator/sensor_words.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>

namespace emulator {

namespace {

template <typename Number>
bool parseWhole(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

std::uint32_t wordBits(int word, const std::string& text, const std::string& entry) {
    if (word >= kFirstFloatWord && word <= kLastFloatWord) {
        float value = 0;
        if (!parseWhole(text, value) || !std::isfinite(value))
            throw std::invalid_argument("bad float value in sensor words: " + entry);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    std::int32_t value = 0;
    if (!parseWhole(text, value))
        throw std::invalid_argument("bad integer value in sensor words: " + entry);
    return static_cast<std::uint32_t>(value);
}

}  // namespace

void setSensorWords(Bytes& record, const std::string& words) {
    if (record.size() < kSensorWordCount * 4u)
        throw std::invalid_argument("sensor record shorter than 85 words");
    Bytes updated = record;
    std::set<int> seen;
    std::size_t start = 0;
    while (true) {
        const auto comma = words.find(',', start);
        const std::string entry = words.substr(start, comma - start);
        const auto equals = entry.find('=');
        int word = -1;
        if (equals == std::string::npos || !parseWhole(entry.substr(0, equals), word) || word < 0 ||
            word >= kSensorWordCount) {
            throw std::invalid_argument("bad sensor word (want N=V, N 0 to 84): " + entry);
        }
        if (!seen.insert(word).second)
            throw std::invalid_argument("sensor word given twice: " + entry);
        const std::uint32_t bits = wordBits(word, entry.substr(equals + 1), entry);
        for (int i = 0; i < 4; ++i)
            updated[static_cast<std::size_t>(word * 4 + i)] =
                static_cast<std::uint8_t>(bits >> (8 * i));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    record = std::move(updated);
}

}  // namespace emulator
