#pragma once

// Directories and data files on a token. Each operation is one token session of its own and
// raises rtError on failure.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

using FileId = std::uint16_t;

// A file or directory named by the FileIds below the root, top level first. The root is the
// empty path, a board directory {board}, a sensor file {board, sensor}.
class FilePath {
  public:
    static constexpr FileId kRootId = 0x3F00;

    FilePath() = default;
    FilePath(std::initializer_list<FileId> ids) : ids_(ids) {}
    explicit FilePath(std::vector<FileId> ids) : ids_(std::move(ids)) {}

    std::size_t count() const { return ids_.size(); }
    const std::vector<FileId>& ids() const { return ids_; }
    // The path without its last FileId; the root is its own parent.
    FilePath parent() const;
    // The last FileId; the root's own FileId for the root.
    FileId last() const { return ids_.empty() ? kRootId : ids_.back(); }

    bool operator==(const FilePath&) const = default;

  private:
    std::vector<FileId> ids_;
};

// The FileIds the token reports for the directory at path, in the token's order, unfiltered.
// No login. A path that names no directory (missing, or a data file) raises code 13. A file
// description that cannot be read ends the listing there; at most 4096 entries are returned.
std::vector<FileId> ListDirectory(const FilePath& path, std::uint16_t tokenNumber);

// Creates the directory at path (count >= 1) in its parent. False, creating nothing, when
// something already exists at path.
bool MakeDirectory(const FilePath& path, std::uint16_t tokenNumber);

// Reads the data file at path (count >= 1) into buffer: at most capacity bytes and never more
// than the file holds. Returns the number of bytes read. A file description that cannot be
// read raises code 10.
std::size_t ReadDataFile(const FilePath& path, std::uint8_t* buffer, std::size_t capacity,
                         std::uint16_t tokenNumber);

// Replaces whatever is at path (count >= 2) by a new data file of exactly length bytes
// (at most 65535): the old file is deleted first, so a failure on the way can leave no file,
// an empty or a partly written one. True on success.
bool WriteDataFile(const FilePath& path, const std::uint8_t* data, std::size_t length,
                   std::uint16_t tokenNumber);

// Deletes the data file or directory at path (count >= 1). True on success.
bool DeleteTokenFile(const FilePath& path, std::uint16_t tokenNumber);
