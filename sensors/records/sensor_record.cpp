#include "sensors/records/sensor_record.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <stdexcept>
#include <string>

namespace {

std::size_t WordOffset(int word) {
    if (word < 0 || word >= SensorRecord::kWordCount) {
        throw std::out_of_range("sensor record word " + std::to_string(word));
    }
    return static_cast<std::size_t>(word) * 4;
}

// The position a caption starts with: 8 for "8. vAir".
int CaptionPosition(std::string_view caption) {
    int position = 0;
    std::from_chars(caption.data(), caption.data() + caption.size(), position);
    return position;
}

}  // namespace

std::uint32_t SensorRecord::wordBits(int word) const {
    const std::size_t at = WordOffset(word);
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
    return static_cast<std::int32_t>(wordBits(word));
}

void SensorRecord::setIntWord(int word, std::int32_t value) {
    setWordBits(word, static_cast<std::uint32_t>(value));
}

float SensorRecord::floatWord(int word) const {
    return std::bit_cast<float>(wordBits(word));
}

void SensorRecord::setFloatWord(int word, float value) {
    setWordBits(word, std::bit_cast<std::uint32_t>(value));
}

WordKind KindOfWord(int word) {
    return kSensorWords.at(static_cast<std::size_t>(word)).kind;
}

std::string_view EditorPageTitle(EditorPage page) {
    switch (page) {
        case EditorPage::Setup:
            return "Установочные";
        case EditorPage::System:
            return "Системные";
        case EditorPage::Tuning:
            return "Настроечные";
        case EditorPage::Extra:
            return "Дополнительные";
        case EditorPage::None:
            break;
    }
    return {};
}

std::vector<int> WordsOnEditorPage(EditorPage page) {
    std::vector<const SensorWord*> words;
    for (const SensorWord& word : kSensorWords) {
        if (word.page == page && page != EditorPage::None) words.push_back(&word);
    }
    std::stable_sort(words.begin(), words.end(), [](const SensorWord* a, const SensorWord* b) {
        return CaptionPosition(a->caption) < CaptionPosition(b->caption);
    });
    std::vector<int> numbers;
    numbers.reserve(words.size());
    for (const SensorWord* word : words) numbers.push_back(word->number);
    return numbers;
}
