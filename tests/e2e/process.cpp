/*
 * Wraps the rig process library for the end-to-end tests. A long-running program sends both its
 * standard output and its error to one log file, which log() reads back. A one-shot tool runs to
 * its end or to a timeout and yields its status and output. A polling helper waits on a condition.
 */
#include "tests/e2e/process.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

// Both streams go to the same file, so log() returns standard output and error together in one
// text.
Process::Process(const std::vector<std::string>& command, const Environment& extra,
                 const std::string& logFile)
    : rig::Process(rig::Command(command)
                       .withEnvironment(extra)
                       .withOutput(rig::Stream::toFile(logFile))
                       .withErrors(rig::Stream::toFile(logFile))),
      logFile_(logFile) {}

std::string Process::log() const {
    // The whole file is read on every call, so the result holds everything written so far; a file
    // that cannot be opened gives an empty string.
    std::ifstream in(logFile_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolResult runTool(const std::vector<std::string>& command, const Environment& extra,
                   std::chrono::seconds timeout) {
    const rig::RunResult run = rig::run(rig::Command(command).withEnvironment(extra), timeout);
    return {run.status, run.out};
}

// `holds` is tried before any wait, so a condition that is already true returns at once. Otherwise
// it is retried every 10 ms. The deadline is checked only after a failed try, so a zero timeout
// still tries once.
bool eventually(const std::function<bool()>& holds, std::chrono::seconds timeout) {
    constexpr std::chrono::milliseconds kPoll{10};
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

}  // namespace e2e
