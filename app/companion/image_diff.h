#pragma once

// Two token images compared parameter by parameter. The token IDs are not compared: a token
// and its own backup, or two clones, are the same when their contents are.

#include <string>
#include <vector>

#include "app/companion/backup_document.h"
#include "app/companion/token_image.h"

struct ImageDifference {
    // Size: the sensor files' sizes differ; Tail: same size past a record, other bytes there.
    enum class Kind { Name, Board, Sensor, Word, Size, Tail };
    Kind kind = Kind::Name;
    FileId board = 0;
    SensorId sensor = 0;
    int word = -1;
    char onlyIn = 0;  // 'a' or 'b' for a board or sensor on one side only
    std::string a;    // the two values of a name, word or size, exact
    std::string b;
    bool noNameA = false;  // Name: that side has no name at all
    bool noNameB = false;
};

// Boards and sensors in the order of a, then those only b holds.
std::vector<ImageDifference> CompareImages(const TokenImage& a, const TokenImage& b);

// One line: `name: "X" -> "Y"` (or `no name`), `board 7: only in <label>`,
// `board 5, sensor 0x2001, word 29 vAir: 1.5 -> 2.5`,
// `board 5, sensor 0x2001: file size 400 -> 340 bytes`.
std::string DescribeDifference(const ImageDifference& difference, const std::string& labelA,
                               const std::string& labelB);

Json DifferenceToJson(const ImageDifference& difference);
