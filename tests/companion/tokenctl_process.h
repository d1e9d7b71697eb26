#pragma once

// Runs the real zkv-tokenctl program as a process and collects what it did.

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace companiontest {

struct TokenctlRun {
    int status = -1;  // exit status; -1 when it did not end normally in time
    std::string out;
    std::string err;
};

// Runs zkv-tokenctl with these arguments, standard input empty, and waits for it (60 s at
// most, then it is killed).
TokenctlRun RunTokenctl(const std::vector<std::string>& arguments);

// Runs zkv-tokenctl with these variables set over the test's environment.
TokenctlRun RunTokenctlWith(const rig::Environment& environment,
                            const std::vector<std::string>& arguments);

// Runs zkv-tokenctl as TokenctlRun does, but on a terminal of its own (through script(1));
// out is everything the terminal showed, standard error included. typed is what the user
// types on that terminal (plain text without quotes).
TokenctlRun RunTokenctlOnTerminal(const std::vector<std::string>& arguments,
                                  const std::string& typed = "");

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

}  // namespace companiontest
