#pragma once

// Whole-file reading and replacing for parameter files. A replaced file is never seen half
// written: the new contents go to a temporary file beside it, reach the disk, and only then
// take the old file's place.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class FileReadStatus { Read, Missing, Failed };

struct FileContents {
    FileReadStatus status;
    std::string bytes;
};

// Files larger than this are no parameter files and are not read.
inline constexpr std::size_t kMaxParameterFileSize = std::size_t{16} * 1024 * 1024;

// Reads a regular file of at most kMaxParameterFileSize bytes. Missing when nothing is at path;
// Failed for anything else that is not read (a directory, a FIFO or device, which are never
// waited on, no permission, too large).
FileContents ReadWholeFile(const std::string& path);

// Replaces the file at path by contents, or creates it. A symbolic link is followed, and the
// file it names is replaced. An existing file keeps its permission bits; a new one gets those
// the process's umask allows. False on any failure; the file at path is then as it was.
bool ReplaceFile(const std::string& path, std::string_view contents);
