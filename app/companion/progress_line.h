#pragma once

// A progress line that rewrites itself on a terminal ("token 2 of 3, sensor 7 of 51"). Where
// the stream is not a terminal (a pipe, a file, a test) nothing is shown at all.

#include <cstdio>
#include <string>

class ProgressLine {
  public:
    // Shows on standard error when that is a terminal.
    static ProgressLine onStandardError();
    // Shows nothing.
    ProgressLine() = default;
    // A line still shown is removed, also when a failure ends the command.
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Text put before every shown line, such as "token 2 of 3, ".
    void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    void show(const std::string& text);
    // Removes the line, so that other output starts on a clean line.
    void clear();

  private:
    explicit ProgressLine(std::FILE* terminal) : terminal_(terminal) {}

    std::FILE* terminal_ = nullptr;
    std::string prefix_;
    bool shown_ = false;
};
