// Arbitrary parameter file text (after one byte that picks the decimal separator) loaded as a
// sensor record, and the text as one float value. A record that loads must survive being
// saved into the same text and loaded again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sensors/records/ini_record.h"
#include "sensors/records/sensor_words.h"

namespace {

// Floats that are not a number, and negative zero, are saved as their bits and so read back
// as other numbers.
bool SurvivesAsFloat(const SensorRecord& record, int word) {
    return !std::isnan(record.floatWord(word)) && record.wordBits(word) != 0x80000000U;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QString separator = data[0] % 2 ? QStringLiteral(".") : QStringLiteral(",");
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    ReadIniFloat(text, 0, separator);

    const auto record = RecordFromIniText(text, separator);
    if (!record) return 0;
    const auto saved = IniTextWithRecord(text, *record, separator);
    if (!saved) std::abort();
    const auto again = RecordFromIniText(*saved, separator);
    if (!again) std::abort();
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        if (KindOfWord(word) == WordKind::Float && !SurvivesAsFloat(*record, word)) continue;
        if (again->wordBits(word) != record->wordBits(word)) std::abort();
    }
    return 0;
}
