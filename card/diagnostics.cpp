#include "card/diagnostics.h"

namespace Token {

namespace {

std::FILE* progressStream = stdout;
std::FILE* errorStream = stderr;

// One whole line (nothing without a stream), flushed at once so that the lines of the two
// streams keep their order for whoever reads both.
void writeLine(std::FILE* stream, std::string_view prefix, std::string_view text) {
    if (stream == nullptr) return;
    std::fwrite(prefix.data(), 1, prefix.size(), stream);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void setDiagnosticStreams(std::FILE* progress, std::FILE* errors) {
    progressStream = progress;
    errorStream = errors;
}

void writeProgressLine(std::string_view text) {
    writeLine(progressStream, "", text);
}

void writeErrorLine(std::string_view text) {
    writeLine(errorStream, "ERROR: ", text);
}

}  // namespace Token
