#pragma once

// A record word as the parameter editor shows it: floats in the editor's general format with
// the system's decimal separator, flags as on/off, other words as signed decimal integers.

#include <string>

#include "sensors/records/sensor_record.h"

std::string ParameterText(const SensorRecord& record, int word);
