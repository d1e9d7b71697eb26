/*
 * Points the standard output descriptor at /dev/null for as long as the object lives, keeping a
 * second copy of the original descriptor open as the report stream. The destructor flushes, closes
 * the report stream and puts the saved descriptor back.
 */
#include "bench/quiet_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>

QuietStdout::QuietStdout() {
    // Flushed first so that anything already buffered still reaches the original output.
    std::cout.flush();
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    // A second duplicate, so closing report_ leaves saved_ open for the restore.
    const int reportFd = saved_ >= 0 ? ::dup(saved_) : -1;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (reportFd >= 0) report_ = ::fdopen(reportFd, "w");
    // On any failure, everything opened so far is closed before the throw; fclose closes reportFd
    // along with the stream.
    if (saved_ < 0 || report_ == nullptr || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        if (null >= 0) ::close(null);
        if (report_ != nullptr) {
            std::fclose(report_);
        } else if (reportFd >= 0) {
            ::close(reportFd);
        }
        if (saved_ >= 0) ::close(saved_);
        throw std::runtime_error("cannot send standard output to /dev/null");
    }
    ::close(null);
}

QuietStdout::~QuietStdout() {
    std::cout.flush();
    std::fflush(stdout);
    // The report stream is closed before standard output is restored.
    std::fclose(report_);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
}
