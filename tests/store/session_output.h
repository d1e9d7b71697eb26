#pragma once

// What a token session writes and raises, captured for the session tests.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/session.h"
#include "tests/store/captured_run.h"
#include "tests/support/captured_lines.h"

namespace sessiontest {

using CapturedOutput = rig::CapturedLines;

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

using rig::splitLines;

// The progress lines of an open up to and including the lock attempt.
std::vector<std::string> linesUntilLock(const std::string& readerName);

}  // namespace sessiontest
