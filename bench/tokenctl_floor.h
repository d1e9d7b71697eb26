#pragma once

// The floor of zkv-tokenctl's backup, restore and clone: bare PC/SC calls sending the fewest
// commands that read a whole token, or write one and read every file back. One connection
// and one card transaction per token; a depth-first walk of the file system that reads each
// file while the walk has it selected; files created inside the directory just created.

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/types.h"

struct FloorFile {
    std::uint16_t id = 0;
    emulator::Bytes bytes;
};

struct FloorBoard {
    std::uint16_t number = 0;
    std::vector<FloorFile> files;
};

struct FloorImage {
    std::uint32_t tokenId = 0;
    emulator::Bytes nameFile;  // empty: no name file
    std::vector<FloorBoard> boards;
};

// Reads the token in the reader: its ID, name file, boards and every sensor file. Throws
// std::runtime_error when a PC/SC call or a command fails.
FloorImage FloorBackup(const std::string& reader);

// Makes the token in the reader (formatted by the program, without boards) hold the image:
// lists its root, writes the name file and every board and sensor file, reading each file
// back. Throws std::runtime_error when a call or command fails or a file reads back wrong.
void FloorRestore(const std::string& reader, const FloorImage& image);

// The raw image written to a file (the floor's stand-in for the backup document).
void SaveFloorImage(const std::string& path, const FloorImage& image);
