#pragma once

// Sensor words as the report shows them: the parameter editor's texts, with check boxes as
// "да" or "нет".

#include <QString>
#include <utility>

#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_record.h"

// Whether the editor shows the word's stored value: not for words without a control, nor for
// word 3, whose box shows the sensor's number and type.
bool EditorShowsStoredValue(int word);

// What the editor shows for the word of this sensor: the number text of its edit box, "да" or
// "нет" for a check box, the sensor's number and type for word 3.
QString ShownValue(const SensorRecord& record, SensorId sensor, int word);

// Texts of the stored word in a and b that tell the two apart: the editor's text where the
// editor shows the word and the texts differ, else the exact value (all digits a float has,
// its bits for a not-a-number).
std::pair<QString, QString> DistinctValueTexts(const SensorRecord& a, const SensorRecord& b,
                                               SensorId sensor, int word);
