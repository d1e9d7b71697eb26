#pragma once

// Where the diagnostic lines of card access and the token store go: progress lines and
// "ERROR: " lines, each flushed at once. Until set they go to stdout and stderr.

#include <cstdio>
#include <string_view>

namespace Token {

// A null stream discards that kind of line.
void setDiagnosticStreams(std::FILE* progress, std::FILE* errors);

void writeProgressLine(std::string_view text);
// Writes "ERROR: " + text.
void writeErrorLine(std::string_view text);

}  // namespace Token
