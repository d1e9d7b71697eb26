#pragma once

// What a token session writes and raises, captured for the session tests.

#include <chrono>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "store/session.h"
#include "tests/store/captured_run.h"

namespace sessiontest {

// Sends the store's progress and error lines into buffers while it lives.
class CapturedOutput {
  public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::string out() const;
    std::string err() const;

  private:
    char* outText_ = nullptr;
    std::size_t outSize_ = 0;
    char* errText_ = nullptr;
    std::size_t errSize_ = 0;
    std::FILE* out_;
    std::FILE* err_;
};

// One run of a session: the failure it raised (if any), its lines and how long it took.
struct SessionRun {
    std::optional<rtError> error;
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::chrono::milliseconds elapsed{0};
};

// Opens a session, runs body on its connection (when given) and ends the session, all with
// the output captured.
SessionRun runSession(LoginKind kind, std::uint16_t tokenNumber,
                      const std::function<void(Token::Card&)>& body = {});

using storetest::splitLines;

// Fails the current test when any of the four credentials appears in text; never prints them.
void expectNoCredentials(const std::string& text);

// The progress lines of an open up to and including the lock attempt.
std::vector<std::string> linesUntilLock(const std::string& readerName);

}  // namespace sessiontest
