#include "tests/e2e/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPoll{10};

// The test's environment with the extra variables set over it.
std::vector<std::string> environmentWith(const Environment& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [extraName, value] : extra) replaced = replaced || extraName == name;
        if (!replaced) entries.push_back(text);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

pid_t spawn(std::vector<std::string> command, const Environment& extra, int outFd, int errFd) {
    std::vector<std::string> env = environmentWith(extra);
    std::vector<char*> argv = pointers(command);
    std::vector<char*> envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = -1;
    const int failure = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(failure));
    }
    return pid;
}

}  // namespace

Process::Process(const std::vector<std::string>& command, const Environment& extra,
                 const std::string& logFile)
    : logFile_(logFile) {
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) throw std::runtime_error("cannot create " + logFile);
    try {
        pid_ = spawn(command, extra, log, log);
    } catch (...) {
        close(log);
        throw;
    }
    close(log);
}

Process::~Process() {
    kill();
}

bool Process::reap(bool block) {
    if (exitCode_) return true;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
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
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
    return exitCode_;
}

void Process::kill() {
    if (pid_ <= 0 || exitCode_) return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

void Process::terminate(std::chrono::milliseconds timeout) {
    if (pid_ <= 0 || exitCode_) return;
    ::kill(pid_, SIGTERM);
    if (!waitForExit(timeout)) kill();
}

std::string Process::log() const {
    std::ifstream in(logFile_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolResult runTool(const std::vector<std::string>& command, const Environment& extra,
                   std::chrono::seconds timeout) {
    std::vector<std::string> bounded = {"timeout", std::to_string(timeout.count())};
    bounded.insert(bounded.end(), command.begin(), command.end());
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int errFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ToolResult result;
    pid_t pid = -1;
    try {
        pid = spawn(bounded, extra, pipeFds[1], errFd);
    } catch (...) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        close(errFd);
        throw;
    }
    close(pipeFds[1]);
    close(errFd);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool eventually(const std::function<bool()>& holds, std::chrono::seconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!holds()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

}  // namespace e2e
