#pragma once

// What a report is about: a token image with the facts its first page gives about where the
// image came from.

#include <QDateTime>
#include <string>

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"

struct ReportSubject {
    TokenImage image;  // a token's free memory and tables are known when fromToken is set
    bool fromToken = false;
    std::string source;  // the token (number or ID) or the backup file as the command line names it
    QDateTime readAt;    // when the token was read; for a backup, the file's last change if known
};

// Reads the token (in one session) or loads the backup file the argument names, as the other
// subcommands take it. Throws CompanionError.
ReportSubject ReadReportSubject(const std::string& argument, ProgressLine& progress);
