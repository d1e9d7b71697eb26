#pragma once

// Everything the companion copies from a token: its name, its boards and every sensor's
// record, in the order the token lists them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sensors/sensor_record.h"
#include "store/files.h"

struct SensorImage {
    SensorId id = 0;
    SensorRecord record;
    bool operator==(const SensorImage&) const = default;
};

struct BoardImage {
    FileId number = 0;
    std::vector<SensorImage> sensors;
    bool operator==(const BoardImage&) const = default;
};

struct TokenImage {
    std::optional<std::uint32_t> tokenId;  // where it was read from; never written to a token
    std::string name;                      // UTF-8
    std::vector<BoardImage> boards;

    std::size_t sensorCount() const;
    const BoardImage* findBoard(FileId number) const;
};

const SensorImage* FindSensor(const BoardImage& board, SensorId id);

// Root entries that are boards: not the token's own directories (3F00, 3FFF, 0000) and not the
// moisture-meter tables (FFFE, FFFF).
bool IsBoardEntry(FileId id);
