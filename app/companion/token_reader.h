#pragma once

// Reading a token's boards and sensor files through the token store. Failures are
// CompanionErrors naming the token, board and sensor.

#include <cstdint>
#include <vector>

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"
#include "app/companion/token_ref.h"

// The root entries that are boards, in the token's order.
std::vector<FileId> ListBoards(const TokenRef& token);
// The entries of a board directory, in the token's order.
std::vector<SensorId> ListSensors(const TokenRef& token, FileId board);

// A sensor file's bytes: all of them up to one past a record's size, so that a file of
// another size than a record's shows.
std::vector<std::uint8_t> ReadSensorFile(const TokenRef& token, FileId board, SensorId sensor);
// The record a sensor file holds: its first 340 bytes, zero past the end of a shorter file.
SensorRecord RecordOfFile(const std::vector<std::uint8_t>& bytes);
// Whether a sensor file holds exactly this record and nothing more.
bool FileHoldsRecord(const std::vector<std::uint8_t>& bytes, const SensorRecord& record);

// The token's name, boards and every sensor's record. Shows "sensor j of m" while reading.
TokenImage ReadTokenImage(TokenRef& token, ProgressLine& progress);
