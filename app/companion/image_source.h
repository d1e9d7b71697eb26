#pragma once

// A token image named on the command line: a token number or a backup file.

#include <cstdint>
#include <optional>
#include <string>

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"

// The token number the argument names: decimal digits only, at most 65535. Anything else is
// a file name.
std::optional<std::uint16_t> TokenNumberOf(const std::string& argument);

struct NamedImage {
    TokenImage image;
    std::string label;  // "token 0" or the file name
};

// Reads the token or loads the backup file. Throws CompanionError.
NamedImage LoadImage(const std::string& argument, ProgressLine& progress);
