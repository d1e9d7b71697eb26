#pragma once

// The backup document: one JSON object that holds a whole token.
//
//   {"format": "zkv-token-backup", "version": 2, "tokenId": "0x0A0B0C0D", "name": "...",
//    "boards": [{"number": 5, "sensors": [{"id": "0x2001", "size": 340, "parameters": {
//        "0": {"integer": 0}, "2": {"name": "Scan", "flag": 1},
//        "29": {"name": "vAir", "float": 1.5, "bits": "3FC00000"}, ...}}]}]}
//
// "name" is null for a token without a name. Every sensor carries its file's size and all 85
// words keyed by word number, with the word's name where it has one: a file shorter than a
// record has zero words past its end, a longer one carries its bytes past the record as
// "tail" in hexadecimal. Version 1 (written before sizes were kept) is still read: every file
// 340 bytes, and its name "<Unnamed>" taken as no name. A float word's "bits" are its exact 32 bits
// and decide; "float" is the same value for people to read (null for infinities and not-a-number)
// and must agree with the bits. The token ID says where the backup came from and is never written
// to a token.

#include <string>

#include "app/companion/json_text.h"
#include "app/companion/token_image.h"

inline constexpr char kBackupFormat[] = "zkv-token-backup";
inline constexpr int kBackupVersion = 2;
inline constexpr int kFirstBackupVersion = 1;

Json BackupToJson(const TokenImage& image);

// The image the document holds, checked completely: format and version, the name (text a
// token can hold, or null), sizes and tails, board numbers and sensor IDs (valid, no duplicates),
// every word present with its kind's value, float values agreeing with their bits. Throws
// CompanionError (file failure) with a line that starts with source and names the board, sensor and
// word.
TokenImage BackupFromJson(const Json& document, const std::string& source);

// One sensor's 85 words as the backup document holds them.
Json ParametersToJson(const SensorRecord& record);

// The shortest decimal text that reads back as exactly this float ("0.1", "-0", "1.5e-07");
// "inf", "-inf" or "nan" for the others.
std::string ExactFloatText(float value);
