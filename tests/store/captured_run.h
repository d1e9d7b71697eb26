#pragma once

// Runs a store operation with its lines captured, for tests that check what it wrote as well
// as what it returned.

#include <optional>
#include <string>
#include <vector>

#include "card/exception.h"
#include "store/session.h"
#include "tests/support/captured_lines.h"

namespace storetest {

using rig::splitLines;

// What one operation did: its result or its failure, and all it wrote.
template <typename Result>
struct CapturedRun {
    std::optional<Result> value;
    std::optional<rtError> error;
    bool badBuffer = false;  // it raised Token::BadBuffer: a token answer it could not parse
    std::string out;
    std::string err;
};

// Runs operation with its lines captured; rtError and Token::BadBuffer are caught into the run.
template <typename Operation>
auto captureRun(Operation operation) -> CapturedRun<decltype(operation())> {
    CapturedRun<decltype(operation())> run;
    rig::CapturedLines captured;
    try {
        run.value = operation();
    } catch (const rtError& e) {
        run.error = e;
    } catch (const Token::BadBuffer&) {
        run.badBuffer = true;
    }
    run.out = captured.out();
    run.err = captured.err();
    return run;
}

}  // namespace storetest
