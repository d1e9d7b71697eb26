#pragma once

// A token image named on the command line: a token (number or ID) or a backup file.

#include <string>

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"

struct NamedImage {
    TokenImage image;
    std::string label;  // "token 0", "token 0x1A2B3C4D" or the file name
};

// Reads the token or loads the backup file ("-": standard input). Throws CompanionError.
NamedImage LoadImage(const std::string& argument, ProgressLine& progress);
