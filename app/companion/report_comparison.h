#pragma once

// What a report marks when it is compared with another token or backup: the values that
// differ, and the boards and sensors only one side holds. The comparison is the one diff
// makes.

#include <cstddef>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "app/companion/token_image.h"

struct ReportComparison {
    const TokenImage* other = nullptr;
    bool nameDiffers = false;
    std::set<std::tuple<FileId, SensorId, int>> differingWords;  // of sensors both sides hold
    // Sensor files of other sizes, or other bytes past the record, on the two sides.
    std::set<std::pair<FileId, SensorId>> differingFiles;
    std::vector<FileId> boardsOnlyHere;
    std::vector<FileId> boardsOnlyThere;
    std::vector<std::pair<FileId, SensorId>> sensorsOnlyHere;  // on boards both sides hold
    std::vector<std::pair<FileId, SensorId>> sensorsOnlyThere;

    std::size_t differingValues() const { return differingWords.size(); }
    bool differs(FileId board, SensorId sensor, int word) const;
    bool fileDiffers(FileId board, SensorId sensor) const;
    // The other side's sensor; nullptr when it has none.
    const SensorImage* otherSensor(FileId board, SensorId sensor) const;
    // The other side's record of this sensor; nullptr when it has none.
    const SensorRecord* otherRecord(FileId board, SensorId sensor) const;
};

ReportComparison CompareForReport(const TokenImage& subject, const TokenImage& other);
