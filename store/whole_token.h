#pragma once

// A whole token read inside one session (store/token_session.h): its ID, name, free memory,
// boards and every file on them, in one walk through its file system.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/files.h"
#include "store/token_session.h"

struct TokenFile {
    FileId id = 0;
    std::vector<std::uint8_t> bytes;  // the whole file: its size is bytes.size()
};

struct TokenBoard {
    FileId number = 0;
    std::vector<TokenFile> files;     // the data files (sensors), in the token's order
    std::vector<FileId> directories;  // directories inside the board, not read
};

struct WholeToken {
    std::uint32_t id = 0;
    std::optional<std::string> name;  // UTF-8; none when the token has no name
    std::uint32_t freeMemory = 0;
    bool moistureTables = false;           // FFFE or FFFF in the root
    std::vector<TokenBoard> boards;        // the root's directories that are boards
    std::vector<FileId> otherRootEntries;  // every other root entry, in the token's order
};

// Whether a root directory with this FileId is a board: not one of the token's own
// directories (3F00, 3FFF, 0000) nor a moisture-meter table (FFFE, FFFF). A data file in the
// root is never a board.
bool IsBoardNumber(FileId id);

// Whether a root entry with this FileId is a moisture-meter table (FFFE, FFFF).
bool IsMoistureTable(FileId id);

// Reads the whole token. Every data file is read while the walk has it selected, so a file
// costs its READ BINARY commands and one SELECT. progress, when given, is called after each
// board's file with the number of board files read so far. Raises rtError.
WholeToken ReadWholeToken(TokenSession& session,
                          const std::function<void(std::size_t)>& progress = {});
