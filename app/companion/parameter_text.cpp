/*
 * Flag words show as on or off, depending on whether their integer is zero; every other word uses
 * the editor's own text.
 */
#include "app/companion/parameter_text.h"

#include "sensors/records/sensor_words.h"
#include "sensors/records/word_text.h"

std::string ParameterText(const SensorRecord& record, int word) {
    if (KindOfWord(word) == WordKind::Flag) return record.intWord(word) == 0 ? "off" : "on";
    return EditorWordText(record, word).toStdString();
}
