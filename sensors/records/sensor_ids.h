#pragma once

// Sensor IDs: the file names of sensors on a board, and the type and number each one means.

#include <array>
#include <cstdint>
#include <string>

// The FileId of a sensor file inside its board directory.
using SensorId = std::uint16_t;

inline constexpr SensorId kSensorId700_00 = 0x1001;       // ЗКВ700.00, number 1
inline constexpr SensorId kFirstSensorId700_22 = 0x2000;  // ЗКВ700.22, number 1
inline constexpr SensorId kLastSensorId700_22 = 0x200F;   // ЗКВ700.22, number 16
inline constexpr int kSensorsPerBoard = 17;

// The 17 valid sensor IDs, ascending: 0x1001, 0x2000 to 0x200F.
const std::array<SensorId, kSensorsPerBoard>& ValidSensorIds();
bool IsValidSensorId(SensorId id);

enum class SensorType { Zkv700_00, Zkv700_22 };

struct SensorDesignation {
    SensorType type;
    int number;  // zero or negative for some foreign IDs
    bool operator==(const SensorDesignation&) const = default;
};

// Board sensor list: 0x1001 is ЗКВ700.00 number 1, every other ID ЗКВ700.22 number ID - 8191.
SensorDesignation DecodeByListRule(SensorId id);
// Parameter editor: from 0x2000 up ЗКВ700.22 number ID - 8191, below ЗКВ700.00 number
// ID - 4096.
SensorDesignation DecodeByEditorRule(SensorId id);

// A line of the board sensor list: "ЗКВ700.00", or the number and " - ЗКВ700.22" ("3 - ЗКВ700.22"
// for 0x2002).
std::string SensorListLine(SensorId id);
// The editor's tank name: the number and " (ЗКВ700.00)" or " (ЗКВ700.22)" ("1 (ЗКВ700.00)" for
// 0x1001).
std::string SensorTankName(SensorId id);
