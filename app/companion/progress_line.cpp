#include "app/companion/progress_line.h"

#include <unistd.h>

ProgressLine ProgressLine::onStandardError() {
    return ProgressLine(::isatty(STDERR_FILENO) == 1 ? stderr : nullptr);
}

void ProgressLine::show(const std::string& text) {
    if (terminal_ == nullptr) return;
    // Carriage return and erase-to-end-of-line: the new text replaces the old one in place.
    std::fprintf(terminal_, "\r\033[K%s%s", prefix_.c_str(), text.c_str());
    std::fflush(terminal_);
    shown_ = true;
}

void ProgressLine::clear() {
    if (terminal_ == nullptr || !shown_) return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
}
