#pragma once

// The progress and "ERROR: " lines that card access and the token store write, captured
// while an object of this class lives (they go nowhere else meanwhile).

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace rig {

class CapturedLines {
  public:
    CapturedLines();   // throws std::runtime_error when no buffer can be made
    ~CapturedLines();  // the lines go to stdout and stderr again
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;

    // Everything written so far, line breaks included.
    std::string out() const;
    std::string err() const;
    // The same as lines without their line breaks.
    std::vector<std::string> progress() const;
    std::vector<std::string> errors() const;

  private:
    char* outText_ = nullptr;
    std::size_t outSize_ = 0;
    char* errText_ = nullptr;
    std::size_t errSize_ = 0;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};

// The lines of a text, without their line breaks.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace rig
