/*
 * Turns one record word into editor text, choosing float or integer formatting from the word's
 * number through KindOfWord.
 */
#include "sensors/records/word_text.h"

#include "sensors/records/sensor_words.h"
#include "ui/number_text/number_text.h"

QString EditorWordText(const SensorRecord& record, int word) {
    if (KindOfWord(word) == WordKind::Float) {
        // Widening the float to double does not change its value.
        return FloatToText(static_cast<double>(record.floatWord(word)), kEditorFloatFormat);
    }
    return IntegerToText(record.intWord(word));
}
