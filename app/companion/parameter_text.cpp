#include "app/companion/parameter_text.h"

#include "ui/number_text.h"

std::string ParameterText(const SensorRecord& record, int word) {
    switch (KindOfWord(word)) {
        case WordKind::Float:
            return FloatToText(record.floatWord(word), kEditorFloatFormat).toStdString();
        case WordKind::Flag:
            return record.intWord(word) == 0 ? "off" : "on";
        case WordKind::Integer:
            break;
    }
    return std::to_string(record.intWord(word));
}
