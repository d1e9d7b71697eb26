#pragma once

// A helper program run by a test in a process of its own, whose standard output the test
// reads line by line.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace rig {

class ChildProcess {
  public:
    // Starts program with these arguments (argv[0] is the program's path); its standard
    // output comes to the test, the rest of its environment is the test's.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();  // kills the child when it still runs

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads lines until one equals `line`; false when the timeout passes or the output ends.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // SIGKILL and reap.
    void kill();
    // Waits for the child to end; its exit code, or -1 when it did not exit normally.
    int exitCode();

  private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace rig
