/*
 * Turns sensor words into the texts the report shows. ShownValue mirrors what the editor displays.
 * DistinctValueTexts falls back step by step, from editor text to exact value to raw bits, so two
 * words whose stored bits differ get texts that differ.
 */
#include "app/companion/report_values.h"

#include "sensors/records/sensor_words.h"
#include "sensors/records/word_text.h"
#include "ui/number_text/number_text.h"

namespace {

constexpr int kTankNameWord = 3;
// Enough digits to tell apart any two floats.
constexpr GeneralFormat kExactFloatFormat{9, 1};

QString exactText(const SensorRecord& record, int word) {
    if (KindOfWord(word) != WordKind::Float) return IntegerToText(record.intWord(word));
    return FloatToText(static_cast<double>(record.floatWord(word)), kExactFloatFormat);
}

QString withBits(const QString& text, const SensorRecord& record, int word) {
    return text + QStringLiteral(" (0x") + IntegerToHex(record.wordBits(word), 8) +
           QStringLiteral(")");
}

}  // namespace

// Word 3 is excluded because its box shows the sensor's number and type rather than anything
// stored in the record.
bool EditorShowsStoredValue(int word) {
    return word != kTankNameWord &&
           kSensorWords.at(static_cast<std::size_t>(word)).page != EditorPage::None;
}

QString ShownValue(const SensorRecord& record, SensorId sensor, int word) {
    // Word 3 is the only place the sensor argument is used.
    if (word == kTankNameWord) return QString::fromStdString(SensorTankName(sensor));
    if (KindOfWord(word) == WordKind::Flag) {
        return record.intWord(word) != 0 ? QStringLiteral("да") : QStringLiteral("нет");
    }
    return EditorWordText(record, word);
}

std::pair<QString, QString> DistinctValueTexts(const SensorRecord& a, const SensorRecord& b,
                                               SensorId sensor, int word) {
    if (EditorShowsStoredValue(word)) {
        const QString shownA = ShownValue(a, sensor, word);
        const QString shownB = ShownValue(b, sensor, word);
        if (shownA != shownB) return {shownA, shownB};
    }
    const QString exactA = exactText(a, word);
    const QString exactB = exactText(b, word);
    // The exact texts can still match while the stored words differ, for example two not-a-number
    // values with different bits. The 8-digit hex bits then tell them apart.
    if (exactA != exactB) return {exactA, exactB};
    return {withBits(exactA, a, word), withBits(exactB, b, word)};
}
