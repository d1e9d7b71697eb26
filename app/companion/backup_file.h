#pragma once

// Backup documents on disk, or on the standard streams when the file is "-".

#include <string>

#include "app/companion/token_image.h"

// The file name that stands for standard input (reading) or standard output (writing).
inline constexpr char kStandardStream[] = "-";

// Reads and checks the whole document before anything is done with it: a file that is not a
// regular file (a FIFO, a device, a folder) is refused without waiting on it, a syntax error
// is named with its line and column, a key given twice in one object is refused. Throws
// CompanionError (file failure) naming the file and the problem.
TokenImage LoadBackupFile(const std::string& path);

// Writes the document so that it is never seen half written. An existing file is replaced only
// with replace; otherwise CompanionError (refused). Other failures: CompanionError (file
// failure). "-" writes it to standard output.
void SaveBackupFile(const std::string& path, const TokenImage& image, bool replace);
