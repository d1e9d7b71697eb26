#pragma once

// Programs the end-to-end tests start: the program under test, Xvfb, the token server, and
// the short-lived desktop tools that drive them.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A program running beside the test; its standard output and error go to a log file. Killed
// (SIGKILL) when the object goes while the program still runs.
class Process {
  public:
    Process(const std::vector<std::string>& command, const Environment& extra,
            const std::string& logFile);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code once the program has ended within the timeout (-1 when a signal ended
    // it); nothing while it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void kill();
    // SIGTERM, so that the program can clean up (Xvfb removes its lock and socket files, the
    // token server pulls its tokens out); SIGKILL when it has not ended within the timeout.
    void terminate(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The log so far.
    std::string log() const;

  private:
    bool reap(bool block);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::string logFile_;
};

struct ToolResult {
    int exitCode = -1;   // -1: ended by a signal or did not start
    std::string output;  // standard output
};

// Runs a short command to its end (it is given `timeout` by coreutils' timeout) and returns
// its exit code and output.
ToolResult runTool(const std::vector<std::string>& command, const Environment& extra,
                   std::chrono::seconds timeout);

// Polls `holds` until it is true (then true) or the timeout passes (then false).
bool eventually(const std::function<bool()>& holds,
                std::chrono::seconds timeout = std::chrono::seconds(20));

}  // namespace e2e
