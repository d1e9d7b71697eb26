#pragma once

// What a report is about: a token image with the facts its first page gives about where the
// image came from.

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string>

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"

struct ReportSubject {
    TokenImage image;
    bool fromToken = false;
    std::string source;  // the token number or the backup file, as given on the command line
    std::optional<std::uint32_t> freeMemory;  // known for a token only
    std::optional<bool> moistureTables;       // known for a token only
    QDateTime readAt;  // when the token was read; for a backup, the file's last change
};

// Reads the token or loads the backup file the argument names, as the other subcommands take
// it. Throws CompanionError.
ReportSubject ReadReportSubject(const std::string& argument, ProgressLine& progress);
