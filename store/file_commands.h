#pragma once

// The file commands the store's file operations are made of, each sent on an open session's
// connection. Internal to the store.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "card/apdu.h"
#include "card/card.h"
#include "store/failures.h"
#include "store/files.h"

namespace file_commands {

// Commands carry at most this many data bytes; files hold at most kMaxFileSize.
inline constexpr std::size_t kPieceSize = 256;
inline constexpr std::size_t kMaxFileSize = 0xFFFF;

inline constexpr int kDirectoryProtection = 3;
inline constexpr int kDataFileProtection = 1;

// Refuses, before any session opens, a path the operation cannot work on: fewer FileIds than
// it needs, or more than one SELECT can carry.
void requirePathLength(const FilePath& path, std::size_t minimum, const StoreFailure& failure);

// SELECT of path from the root (P1 08), answering with the file description; the root itself
// is selected by its FileId.
std::unique_ptr<Token::SelectFileApdu> selectPath(const FilePath& path);

// Whether a sent SELECT's answer describes a data file (an unreadable answer does not).
bool namesDataFile(const Token::SelectFileApdu& selected);

bool select(const FilePath& path, Token::Card& card);

// SELECT of a path that must name a data file, which becomes current: its size.
// kDataFileNotFound when nothing or a directory is there, kReadFailed when the answer cannot
// be read.
std::size_t selectDataFile(const FilePath& path, Token::Card& card);

// The listing walk of the current directory: SELECT of its first entry, of the entry after
// id (each answering with the entry's description; a directory entry is entered), and of the
// parent directory (back to the listed one after entering an entry).
std::unique_ptr<Token::SelectFileApdu> firstEntry();
std::unique_ptr<Token::SelectFileApdu> entryAfter(FileId id);
bool selectParent(Token::Card& card);

// Deletes the file or directory the last SELECT made current.
bool deleteSelected(Token::Card& card);

// Creates a directory (which becomes current) or a data file of this size (which becomes the
// current file) in the current directory.
bool createDirectory(FileId id, Token::Card& card);
bool createDataFile(FileId id, std::size_t size, Token::Card& card);

// UPDATE BINARY of the current file in pieces from offset 0 (code 10 when refused).
void writeCurrentFile(const std::uint8_t* data, std::size_t length, Token::Card& card);
// READ BINARY of the current file in pieces from offset 0, at most wanted bytes; fewer when
// the token stops giving data (code 10 when refused). Returns the number of bytes read.
std::size_t readCurrentFile(std::uint8_t* buffer, std::size_t wanted, Token::Card& card);

}  // namespace file_commands
