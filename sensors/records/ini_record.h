#pragma once

// A sensor record in a parameter file: an INI file whose section "Parameters" holds one key
// per nonzero word, "0" to "84", with the word's value. Integers in signed decimal, floats in
// general format with 15 significant digits and the system's decimal separator. Section and
// key names are compared without regard to case; everything else in the file is kept.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "sensors/records/sensor_record.h"
#include "ui/number_text/number_text.h"

inline constexpr const char* kIniSection = "Parameters";

// Writes record into the file at path, creating it when missing. The keys of nonzero words are
// added or replaced, the keys "0" to "84" of words that are 0 are removed, and other sections,
// keys and comments stay. The section is written even for an all-zero record. The file is
// replaced as a whole (temporary file beside it, flushed to disk, renamed over it), so a
// failure leaves the old file as it was. False on any failure; nothing is shown.
bool SaveRecordToIniFile(const std::string& path, const SensorRecord& record,
                         const QString& separator = SystemDecimalSeparator());

// Reads a record from the file at path: integer keys as signed decimal (0 when missing or not
// an integer), float keys through ReadIniFloat; words 1, 3 and 19 stay 0 whatever the file
// holds. False, destination untouched, when the file does not exist, cannot be read or has no
// section "Parameters"; nothing is shown.
bool LoadRecordFromIniFile(const std::string& path, SensorRecord& destination,
                           const QString& separator = SystemDecimalSeparator());

// The two steps of the file operations without the file: the new text of a file that held
// existingText (empty for a new file) once record is written into it, and the record that a
// file's text holds. std::nullopt for text that is no INI text or, when reading, has no section
// "Parameters".
std::optional<std::string> IniTextWithRecord(std::string_view existingText,
                                             const SensorRecord& record,
                                             const QString& separator = SystemDecimalSeparator());
std::optional<SensorRecord> RecordFromIniText(std::string_view text,
                                              const QString& separator = SystemDecimalSeparator());

// The float value of one key: valueText is the key's text, std::nullopt when the key is
// missing. Accepts either decimal separator and drops a trailing remark in parentheses
// together with the one character before "(" ("12,5 (old)" is 12.5). Missing or empty text
// gives defaultValue; text that is no number gives 0.
double ReadIniFloat(const std::optional<std::string>& valueText, double defaultValue,
                    const QString& separator = SystemDecimalSeparator());
