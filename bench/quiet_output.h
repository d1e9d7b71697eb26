#pragma once

// Keeps the token store's progress lines out of the report: standard output goes to
// /dev/null while the benchmark runs, and the report is written to the original stream.

#include <cstdio>

class QuietStdout {
  public:
    // Throws std::runtime_error when the streams cannot be rearranged.
    QuietStdout();
    ~QuietStdout();  // standard output back where it was
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

    // The original standard output.
    std::FILE* report() const { return report_; }

  private:
    std::FILE* report_ = nullptr;
    int saved_ = -1;
};
