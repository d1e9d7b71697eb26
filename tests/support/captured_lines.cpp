/*
 * Sends the token's diagnostic lines into two in-memory streams for as long as a CapturedLines
 * object lives, and sends them to stdout and stderr again when it is destroyed. out and err flush
 * first, so that the buffer and size kept by open_memstream cover everything written so far.
 * progress and errors split that text into lines.
 */
#include "tests/support/captured_lines.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "card/diagnostics.h"

namespace rig {

CapturedLines::CapturedLines()
    : out_(open_memstream(&outText_, &outSize_)), err_(open_memstream(&errText_, &errSize_)) {
    // When only one stream opened, it is closed and both buffers freed here, because the
    // destructor does not run for a constructor that throws.
    if (out_ == nullptr || err_ == nullptr) {
        if (out_ != nullptr) std::fclose(out_);
        if (err_ != nullptr) std::fclose(err_);
        std::free(outText_);
        std::free(errText_);
        throw std::runtime_error("cannot capture the diagnostic lines");
    }
    Token::setDiagnosticStreams(out_, err_);
}

CapturedLines::~CapturedLines() {
    // Pointing the diagnostics back first keeps any later line from being written to a stream that
    // is about to be closed.
    Token::setDiagnosticStreams(stdout, stderr);
    std::fclose(out_);
    std::fclose(err_);
    std::free(outText_);
    std::free(errText_);
}

std::string CapturedLines::out() const {
    std::fflush(out_);
    return std::string(outText_, outSize_);
}

std::string CapturedLines::err() const {
    std::fflush(err_);
    return std::string(errText_, errSize_);
}

std::vector<std::string> CapturedLines::progress() const {
    return splitLines(out());
}

std::vector<std::string> CapturedLines::errors() const {
    return splitLines(err());
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace rig
