#pragma once

// Changing a token through the token store: each call is one store session and is safe to
// repeat. Failures are CompanionErrors naming the token, board and sensor.

#include <cstdint>
#include <string>

#include "app/companion/token_image.h"
#include "app/companion/token_ref.h"

// Writes the sensor file and reads it back: true when the token now holds exactly the record.
bool WriteAndReadBack(const TokenRef& token, FileId board, const SensorImage& sensor);

// Creates the board directory unless it is there.
void MakeBoard(const TokenRef& token, FileId board);

// Deletes a sensor file or an empty board directory; nothing when it is gone already.
void DeleteEntry(const TokenRef& token, FileId board, std::optional<SensorId> sensor);

// Writes the token's name and reads it back: true when the token now reads this name.
bool WriteNameAndReadBack(const TokenRef& token, const std::string& name);
