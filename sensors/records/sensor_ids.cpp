/*
 * Maps sensor file IDs to the type and number they stand for, under two decoding rules that agree
 * on the 17 valid IDs but differ on others, and formats the result as a board list line or an
 * editor tank name. ValidSensorIds builds its table on first call. SensorListLine goes through the
 * list rule and SensorTankName through the editor rule.
 */
#include "sensors/records/sensor_ids.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kListRuleOffset = 0x1FFF;    // ЗКВ700.22 number n is 0x1FFF + n
constexpr int kEditorRuleOffset = 0x1000;  // ЗКВ700.00 number n is 0x1000 + n

// Any type other than Zkv700_00 gets the ЗКВ700.22 name.
std::string_view TypeName(SensorType type) {
    return type == SensorType::Zkv700_00 ? "ЗКВ700.00" : "ЗКВ700.22";
}

}  // namespace

const std::array<SensorId, kSensorsPerBoard>& ValidSensorIds() {
    // The lambda runs once, on the first call; every later call returns the same array.
    static const std::array<SensorId, kSensorsPerBoard> ids = [] {
        std::array<SensorId, kSensorsPerBoard> all{};
        all[0] = kSensorId700_00;
        for (std::size_t n = 1; n < all.size(); ++n) {
            // n = 1 gives 0x2000 and n = 16 gives 0x200F, so the array ends at
            // kLastSensorId700_22.
            all[n] = static_cast<SensorId>(kFirstSensorId700_22 + n - 1);
        }
        return all;
    }();
    return ids;
}

bool IsValidSensorId(SensorId id) {
    return id == kSensorId700_00 || (id >= kFirstSensorId700_22 && id <= kLastSensorId700_22);
}

SensorDesignation DecodeByListRule(SensorId id) {
    if (id == kSensorId700_00) return {SensorType::Zkv700_00, 1};
    // Every other ID counts as ЗКВ700.22, even below 0x2000: 0x2002 gives 8194 - 8191 = 3, while
    // 0x1000 gives 4096 - 8191 = -4095.
    return {SensorType::Zkv700_22, id - kListRuleOffset};
}

SensorDesignation DecodeByEditorRule(SensorId id) {
    if (id >= kFirstSensorId700_22) return {SensorType::Zkv700_22, id - kListRuleOffset};
    // Below 0x2000 the ID is read as ЗКВ700.00: 0x1001 gives 1, and 0x0FFF gives -1.
    return {SensorType::Zkv700_00, id - kEditorRuleOffset};
}

std::string SensorListLine(SensorId id) {
    const SensorDesignation sensor = DecodeByListRule(id);
    // The ЗКВ700.00 line carries no number, since the list rule only ever gives it number 1.
    if (sensor.type == SensorType::Zkv700_00) return std::string(TypeName(sensor.type));
    return std::to_string(sensor.number) + " - " + std::string(TypeName(sensor.type));
}

std::string SensorTankName(SensorId id) {
    const SensorDesignation sensor = DecodeByEditorRule(id);
    return std::to_string(sensor.number) + " (" + std::string(TypeName(sensor.type)) + ")";
}
