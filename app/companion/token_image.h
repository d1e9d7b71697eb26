#pragma once

// Everything the companion copies from a token: its name, its boards and every sensor file
// (record and size), in the order the token lists them, and what else the token showed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_record.h"
#include "store/files.h"
#include "store/whole_token.h"

struct SensorImage {
    SensorId id = 0;
    SensorRecord record;  // the file's first 340 bytes, zero past the end of a shorter file
    std::uint16_t size = SensorRecord::kByteCount;  // the file's size in bytes
    std::vector<std::uint8_t> tail;                 // bytes 340 on of a longer file

    // A sensor file's bytes as the image (record, size and tail).
    static SensorImage fromFile(SensorId id, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> fileBytes() const;

    bool operator==(const SensorImage&) const = default;
};

struct BoardImage {
    FileId number = 0;
    std::vector<SensorImage> sensors;
    bool operator==(const BoardImage&) const = default;
};

struct TokenImage {
    std::optional<std::uint32_t> tokenId;  // where it was read from; never written to a token
    std::optional<std::string> name;       // UTF-8; none when the token has no name
    std::vector<BoardImage> boards;
    // Read from a token only:
    std::optional<std::uint32_t> freeMemory;
    bool moistureTables = false;
    std::vector<FileId> otherRootEntries;  // root entries that are not boards, left alone

    std::size_t sensorCount() const;
    const BoardImage* findBoard(FileId number) const;
};

const SensorImage* FindSensor(const BoardImage& board, SensorId id);

// The image of a token read whole (directories inside boards are not part of it).
TokenImage ImageOfToken(const WholeToken& token);
