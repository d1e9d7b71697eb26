#pragma once

// A sensor's record to and from its file on a token.

#include <cstdint>

#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_record.h"

// Reads the sensor file (board, id) of the token in `slot` into destination: its first 340
// bytes, zero words past the end of a shorter file. False on any failure, destination then
// untouched. No message is shown.
bool ReadSensorRecord(std::uint16_t slot, std::uint16_t board, SensorId id,
                      SensorRecord& destination);

// Replaces the sensor file (board, id) of the token in `slot` by a 340-byte file holding
// source's bytes as they are; creates it when missing. True when the token holds the new file.
// After a failure the token may hold no file or a partly written one at that path.
bool WriteSensorRecord(std::uint16_t slot, std::uint16_t board, SensorId id,
                       const SensorRecord& source);
