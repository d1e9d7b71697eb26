#include "sensors/records/sensor_candidates.h"

#include <algorithm>

std::vector<SensorCandidate> SensorCandidates(std::span<const SensorId> boardIds) {
    std::vector<SensorCandidate> candidates;
    for (const SensorId id : ValidSensorIds()) {
        // Each valid ID is looked up linearly among the board's IDs. Only valid IDs are checked,
        // so zeros in the list hide nothing.
        if (std::find(boardIds.begin(), boardIds.end(), id) != boardIds.end()) continue;
        const SensorDesignation sensor = DecodeByListRule(id);
        // The line depends on the decoded type alone.
        candidates.push_back({sensor.type == SensorType::Zkv700_00
                                  ? std::string("ZKV700.00")
                                  : std::to_string(sensor.number) + " - ZKV700.22",
                              id});
    }
    return candidates;
}
