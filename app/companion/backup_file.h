#pragma once

// Backup documents on disk.

#include <string>

#include "app/companion/token_image.h"

// Reads and checks the whole document before anything is done with it. Throws CompanionError
// (file failure) naming the file and the problem.
TokenImage LoadBackupFile(const std::string& path);

// Writes the document so that it is never seen half written. An existing file is replaced only with
// replace; otherwise CompanionError (refused). Other failures: CompanionError (file failure).
void SaveBackupFile(const std::string& path, const TokenImage& image, bool replace);
