/*
 * Converts between a SensorRecord and the text of a parameter file, and wraps both conversions
 * with file access. Writing parses the existing text, ensures the section exists, sets or removes
 * one key per word and renders the document again. Reading requires the section and fills every
 * word according to its kind. Both file functions turn any exception into false.
 */
#include "sensors/records/ini_record.h"

#include <cmath>

#include "sensors/records/file_replace.h"
#include "sensors/records/ini_document.h"
#include "sensors/records/sensor_words.h"

namespace {

// Loading leaves these words 0 whatever the file holds.
bool IsIgnoredOnLoad(int word) {
    return word == 1 || word == 3 || word == 19;
}

std::string KeyOf(int word) {
    return std::to_string(word);
}

// Floats in general format; integers, and floats that are zero or not a number but not all
// zero bits (negative zero), as the word's bits read as a signed integer.
std::string WordText(const SensorRecord& record, int word, const QString& separator) {
    if (KindOfWord(word) == WordKind::Float) {
        const float value = record.floatWord(word);
        // Comparing with zero also matches negative zero, which has a nonzero bit pattern. It is
        // written through intWord as "-2147483648", so its exact bits survive a round trip, and a
        // NaN's bits survive the same way.
        if (value != 0 && !std::isnan(value)) {
            return FloatToText(value, kIniFloatFormat, separator).toStdString();
        }
    }
    return std::to_string(record.intWord(word));
}

}  // namespace

std::optional<std::string> IniTextWithRecord(std::string_view existingText,
                                             const SensorRecord& record, const QString& separator) {
    std::optional<IniDocument> document = IniDocument::Parse(existingText);
    if (!document) return std::nullopt;
    document->addSection(kIniSection);
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        // A zero word has no key; an old value left behind would come back on loading.
        if (record.wordBits(word) == 0) {
            document->removeKey(kIniSection, KeyOf(word));
        } else {
            document->setValue(kIniSection, KeyOf(word), WordText(record, word, separator));
        }
    }
    return document->text();
}

std::optional<SensorRecord> RecordFromIniText(std::string_view text, const QString& separator) {
    const std::optional<IniDocument> document = IniDocument::Parse(text);
    if (!document || !document->hasSection(kIniSection)) return std::nullopt;
    SensorRecord record;
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        if (IsIgnoredOnLoad(word)) continue;
        const std::optional<std::string> value = document->value(kIniSection, KeyOf(word));
        if (KindOfWord(word) == WordKind::Float) {
            // Float words are always set. A missing key gives ReadIniFloat's default of 0.
            record.setFloatWord(word, static_cast<float>(ReadIniFloat(value, 0, separator)));
        } else if (value) {
            // A missing integer key leaves the word as a fresh SensorRecord holds it, and text
            // that is not an integer stores 0.
            record.setIntWord(word, TextToInteger(QString::fromStdString(*value)).value_or(0));
        }
    }
    return record;
}

bool SaveRecordToIniFile(const std::string& path, const SensorRecord& record,
                         const QString& separator) {
    // An empty path fails before any file access.
    if (path.empty()) return false;
    try {
        const FileContents existing = ReadWholeFile(path);
        // A missing file reads as empty bytes, which parse to an empty document, so a new file is
        // created. A file that exists but cannot be read is never overwritten, so its contents
        // cannot be lost.
        if (existing.status == FileReadStatus::Failed) return false;
        const std::optional<std::string> text =
            IniTextWithRecord(existing.bytes, record, separator);
        return text && ReplaceFile(path, *text);
    } catch (...) {
        return false;
    }
}

bool LoadRecordFromIniFile(const std::string& path, SensorRecord& destination,
                           const QString& separator) {
    try {
        const FileContents file = ReadWholeFile(path);
        if (file.status != FileReadStatus::Read) return false;
        const std::optional<SensorRecord> record = RecordFromIniText(file.bytes, separator);
        if (!record) return false;
        // destination is assigned only after the whole file has parsed, so every failure leaves it
        // as it was.
        destination = *record;
        return true;
    } catch (...) {
        return false;
    }
}

double ReadIniFloat(const std::optional<std::string>& valueText, double defaultValue,
                    const QString& separator) {
    if (!valueText || valueText->empty()) return defaultValue;
    QString text = QString::fromStdString(*valueText);
    // A remark in parentheses goes, together with the one character in front of it.
    const qsizetype remark = text.indexOf(QLatin1Char('('));
    // For "12,5 (old)", the "(" is at index 5, so the text is cut to "12,5". A "(" at index 0 cuts
    // nothing, and the text then fails as a number and gives 0.
    if (remark > 0) text.truncate(remark - 1);
    QString found = QStringLiteral(",");
    qsizetype at = text.indexOf(found);
    if (at < 0) {
        found = QStringLiteral(".");
        at = text.indexOf(found);
    }
    if (at >= 0 && found != separator) {
        // Only the first separator found is replaced, and a comma takes precedence over a point.
        // With separator "." the text "12,5" becomes "12" + "." + "5". At most 100 characters
        // after the separator are kept.
        text = text.left(at) + separator + text.mid(at + 1, 100);
    }
    return TextToFloat(text, separator).value_or(0);
}
