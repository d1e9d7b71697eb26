#pragma once

// Child processes for tests and benchmarks: start a program with its arguments, environment
// and standard streams, wait for it with a bound, kill it.
//
//   rig::Process server(rig::Command({ZKV_VTOKEN_PATH, "serve", file})
//                           .withOutput(rig::Stream::pipe()));
//   ASSERT_TRUE(server.waitForLine("serving", 5s));
//   ...
//   EXPECT_EQ(server.terminate(), 0);
//
//   const rig::RunResult run = rig::run(rig::Command({"xdotool", "search", title}), 10s);
//   EXPECT_EQ(run.status, 0) << run.err;

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rig {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Where one of a child's standard streams goes.
struct Stream {
    enum class Kind { Inherit, Null, File, Pipe, Descriptor };
    Kind kind = Kind::Inherit;
    std::string file;  // File: created or truncated
    int descriptor = -1;

    static Stream inherit() { return {}; }
    static Stream null() { return {Kind::Null, {}, -1}; }
    static Stream toFile(std::string path) { return {Kind::File, std::move(path), -1}; }
    // Standard output only: the test reads it through the Process.
    static Stream pipe() { return {Kind::Pipe, {}, -1}; }
    // A descriptor of the test's, duplicated into the child.
    static Stream descriptorOf(int fd) { return {Kind::Descriptor, {}, fd}; }
};

// What to start: standard input empty, output and error the test's, unless set otherwise.
struct Command {
    // argv[0]: a path, or a program name looked up in PATH.
    explicit Command(std::vector<std::string> words) : argv(std::move(words)) {}
    // Variables set over the test's own environment.
    Command& withEnvironment(Environment extra) { return set(environment, std::move(extra)); }
    Command& withInput(Stream stream) { return set(in, std::move(stream)); }
    Command& withOutput(Stream stream) { return set(out, std::move(stream)); }
    // A File equal to the output's goes to the same file.
    Command& withErrors(Stream stream) { return set(err, std::move(stream)); }

    std::vector<std::string> argv;
    Environment environment;
    Stream in = Stream::null();
    Stream out = Stream::inherit();
    Stream err = Stream::inherit();

  private:
    template <typename Field>
    Command& set(Field& field, Field value) {
        field = std::move(value);
        return *this;
    }
};

class Process {
  public:
    // Starts the command; throws std::runtime_error when it cannot be started.
    explicit Process(const Command& command);
    // Kills (SIGKILL) and reaps the child when it still runs.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code once the child has ended within the timeout (-1 when a signal ended it);
    // nothing while it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Waits however long it takes.
    int wait();
    // SIGKILL and reap.
    void kill();
    // SIGTERM, so that the child can clean up; SIGKILL when it has not ended within the
    // timeout. Its exit code (-1 when a signal ended it).
    int terminate(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // What the child used (processor time, peak resident memory), once it has ended.
    const rusage& usage() const { return usage_; }

    // With out = Stream::pipe(): reads lines until one equals `line`; false when the timeout
    // passes or the output ends first.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // With out = Stream::pipe(): everything until the output ends or the timeout passes.
    std::string readOutput(std::chrono::milliseconds timeout);

  private:
    bool reap(bool block);
    // Appends what arrives within the timeout to pending_; false at its end or the timeout.
    bool readMore(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    rusage usage_{};
    int output_ = -1;
    std::string pending_;
};

struct RunResult {
    int status = -1;  // exit code; -1 when it was killed at the timeout or ended by a signal
    std::string out;
    std::string err;
};

// The whole contents of a file; empty when it cannot be read.
std::string FileText(const std::string& path);

// Runs the command to its end with its standard output and error captured (whatever command
// says about them), killing it when the timeout passes.
RunResult run(Command command, std::chrono::milliseconds timeout);

}  // namespace rig
