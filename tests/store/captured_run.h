#pragma once

// Runs a store operation with its stdout and stderr captured, for tests that check what it
// wrote as well as what it returned.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "card/exception.h"
#include "store/session.h"

namespace storetest {

// The lines of a captured stream, without their line breaks.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What one operation did: its result or its failure, and all it wrote.
template <typename Result>
struct CapturedRun {
    std::optional<Result> value;
    std::optional<rtError> error;
    bool badBuffer = false;  // it raised Token::BadBuffer: a token answer it could not parse
    std::string out;
    std::string err;
};

// Runs operation with stdout and stderr captured; rtError and Token::BadBuffer are caught into
// the run.
template <typename Operation>
auto captureRun(Operation operation) -> CapturedRun<decltype(operation())> {
    CapturedRun<decltype(operation())> run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        run.value = operation();
    } catch (const rtError& e) {
        run.error = e;
    } catch (const Token::BadBuffer&) {
        run.badBuffer = true;
    }
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

}  // namespace storetest
