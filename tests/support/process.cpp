/*
 * Starts a command with posix_spawnp, placing each standard stream through file actions. The
 * child's environment is the test's own, with the extra variables replacing any of the same name.
 * A Process follows the child through reap, which stores the exit code and resource usage once;
 * kill, terminate, waitForExit and wait all rely on that stored code. With piped output, readMore
 * appends chunks to pending_, which waitForLine and readOutput consume. run sends both streams to
 * files in a scratch folder, waits within a bound, then kills the child and reads the files.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/scratch_folder.h"

extern char** environ;

namespace rig {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPoll{5};

// The test's environment with the extra variables set over it.
std::vector<std::string> environmentWith(const Environment& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // A name is the text before the first '='; an entry with no '=' is taken whole as its
        // name.
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        // An extra variable drops the inherited entry of the same name, and the extras are then
        // appended in order: PATH=/bin in the environment with {PATH, /x} as an extra gives only
        // PATH=/x.
        for (const auto& [extraName, value] : extra) replaced = replaced || extraName == name;
        if (!replaced) entries.push_back(text);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into texts, which must outlive the result and must not change size; the final
// null ends the array, as spawn requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Adds what puts one standard stream where the command wants it.
void direct(posix_spawn_file_actions_t& actions, const Stream& stream, int target, int flags,
            int pipeEnd) {
    switch (stream.kind) {
        case Stream::Kind::Inherit:
            break;
        case Stream::Kind::Null:
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", flags, 0);
            break;
        case Stream::Kind::File:
            posix_spawn_file_actions_addopen(&actions, target, stream.file.c_str(), flags, 0600);
            break;
        case Stream::Kind::Pipe:
            // pipeEnd is the write end; the original closes at exec because of O_CLOEXEC, while
            // its duplicate on target stays open.
            posix_spawn_file_actions_adddup2(&actions, pipeEnd, target);
            break;
        case Stream::Kind::Descriptor:
            posix_spawn_file_actions_adddup2(&actions, stream.descriptor, target);
            break;
    }
}

}  // namespace

Process::Process(const Command& command) {
    if (command.argv.empty()) throw std::runtime_error("no program to start");
    if (command.err.kind == Stream::Kind::Pipe) throw std::runtime_error("only out is a pipe");
    int pipeEnds[2] = {-1, -1};
    // Only piped output needs a pipe; otherwise both ends stay -1, and the closes below depend on
    // that.
    if (command.out.kind == Stream::Kind::Pipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argvTexts = command.argv;
    std::vector<std::string> envTexts = environmentWith(command.environment);
    std::vector<char*> argv = pointers(argvTexts);
    std::vector<char*> envp = pointers(envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    direct(actions, command.in, STDIN_FILENO, O_RDONLY, -1);
    direct(actions, command.out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC, pipeEnds[1]);
    // Opening the same file twice with O_TRUNC would give two separate offsets that overwrite each
    // other's output; duplicating the standard output opened just before shares a single offset.
    const bool sameFile = command.err.kind == Stream::Kind::File &&
                          command.out.kind == Stream::Kind::File &&
                          command.err.file == command.out.file;
    if (sameFile) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        direct(actions, command.err, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC, -1);
    }
    const int failure = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that readMore sees the end of output once the child's
    // copy closes.
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (failure != 0) {
        if (output_ >= 0) ::close(output_);
        // With pid_ at -1, the kill called by the destructor does nothing.
        pid_ = -1;
        throw std::runtime_error("cannot start " + command.argv[0] + ": " + std::strerror(failure));
    }
}

Process::~Process() {
    kill();
    if (output_ >= 0) ::close(output_);
}

bool Process::reap(bool block) {
    // A stored code returns at once, so a child is never waited for twice.
    if (exitCode_) return true;
    int status = 0;
    pid_t done = -1;
    do {
        done = ::wait4(pid_, &status, block ? 0 : WNOHANG, &usage_);
    } while (done < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child still runs, which does not equal pid_.
    if (done != pid_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool Process::running() {
    return !reap(false);
}

std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!reap(false)) {
        // Checks every 5 ms until the deadline; a timeout of 0 still tries once to reap.
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
    return exitCode_;
}

int Process::wait() {
    reap(true);
    return *exitCode_;
}

void Process::kill() {
    if (pid_ <= 0 || exitCode_) return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

int Process::terminate(std::chrono::milliseconds timeout) {
    if (!exitCode_) {
        ::kill(pid_, SIGTERM);
        // For example, terminate(10s) on a child that ignores SIGTERM sends SIGKILL after 10 s,
        // and the code is then -1.
        if (!waitForExit(timeout)) kill();
    }
    return *exitCode_;
}

bool Process::readMore(Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Each call appends at most one chunk of up to 4096 bytes; it returns false when there is
        // no pipe or the deadline has passed.
        if (output_ < 0 || left.count() <= 0) return false;
        pollfd p{output_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

bool Process::waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    do {
        for (auto eol = pending_.find('\n'); eol != std::string::npos; eol = pending_.find('\n')) {
            const std::string got = pending_.substr(0, eol);
            pending_.erase(0, eol + 1);
            if (got == line) return true;
        }
    } while (readMore(deadline));
    return false;
}

std::string Process::readOutput(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (readMore(deadline)) {
    }
    // Returns whatever arrived, which may end mid-line, and leaves pending_ empty.
    return std::exchange(pending_, {});
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult run(Command command, std::chrono::milliseconds timeout) {
    const ScratchFolder scratch("run");
    // The scratch folder, with both files, is removed when scratch goes out of scope, after
    // FileText has read them.
    command.out = Stream::toFile(scratch.file("out"));
    command.err = Stream::toFile(scratch.file("err"));
    Process process(command);
    RunResult result;
    const std::optional<int> status = process.waitForExit(timeout);
    // Kills a child that is still running at the timeout; it does nothing when the child has
    // already ended, so the status is -1 only for a timeout or an end by signal.
    process.kill();
    result.status = status.value_or(-1);
    result.out = FileText(scratch.file("out"));
    result.err = FileText(scratch.file("err"));
    return result;
}

}  // namespace rig
