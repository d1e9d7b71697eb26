#pragma once

// A record word as the parameter editor's edit box shows it: a float (words 29 to 59) in the
// editor's general format with the system's decimal separator, any other word as a signed
// decimal integer. Flags are check boxes in the editor and have no text of their own here.

#include <QString>

#include "sensors/records/sensor_record.h"

QString EditorWordText(const SensorRecord& record, int word);
