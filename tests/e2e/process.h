#pragma once

// Programs the end-to-end tests start: the program under test, Xvfb, the token server, and
// the short-lived desktop tools that drive them.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace e2e {

using Environment = rig::Environment;

// A program running beside the test; its standard output and error go to a log file. Killed
// (SIGKILL) when the object goes while the program still runs.
class Process : public rig::Process {
  public:
    Process(const std::vector<std::string>& command, const Environment& extra,
            const std::string& logFile);

    // The log so far.
    std::string log() const;

  private:
    std::string logFile_;
};

struct ToolResult {
    int exitCode = -1;   // -1: ended by a signal or killed at the timeout
    std::string output;  // standard output
};

// Runs a short command to its end (killed when the timeout passes) and returns its exit code
// and output.
ToolResult runTool(const std::vector<std::string>& command, const Environment& extra,
                   std::chrono::seconds timeout);

// Polls `holds` until it is true (then true) or the timeout passes (then false).
bool eventually(const std::function<bool()>& holds,
                std::chrono::seconds timeout = std::chrono::seconds(20));

}  // namespace e2e
