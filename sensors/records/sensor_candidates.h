#pragma once

// What the add-sensor dialog offers for one board: every valid sensor ID that the board does
// not hold, ascending, each with its line of the drop-down list.

#include <span>
#include <string>
#include <vector>

#include "sensors/records/sensor_ids.h"

struct SensorCandidate {
    std::string line;  // "ZKV700.00", or the number and " - ZKV700.22" ("5 - ZKV700.22")
    SensorId id;
};

// boardIds: the IDs the board holds, in any order, zeros ignored: the window's 17-entry table,
// or the whole directory listing when that has more entries. IDs that are no sensor IDs are
// never offered and hide nothing. Empty when all 17 sensors exist: the dialog is then not shown.
std::vector<SensorCandidate> SensorCandidates(std::span<const SensorId> boardIds);
