#include "tests/store/two_programs_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace twoprograms {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string fileText(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

StartGate::StartGate() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read_ = ends[0];
    write_ = ends[1];
}

StartGate::~StartGate() {
    open();
    if (read_ >= 0) ::close(read_);
}

void StartGate::open() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
}

WorkerProcess::WorkerProcess(const std::string& role, int rounds, const std::string& dir,
                             const StartGate& gate)
    : reportFile_(dir + "/" + role + ".report"),
      outFile_(dir + "/" + role + ".out"),
      errFile_(dir + "/" + role + ".err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gate.readEnd(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = ZKV_TWO_PROGRAMS_WORKER;
    std::string roleArg = role;
    std::string roundsArg = std::to_string(rounds);
    std::string reportArg = reportFile_;
    char* argv[] = {program.data(), roleArg.data(), roundsArg.data(), reportArg.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

WorkerProcess::~WorkerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

int WorkerProcess::wait(std::chrono::steady_clock::time_point deadline) {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

WorkerReport WorkerProcess::report() const {
    WorkerReport report;
    std::istringstream in(fileText(reportFile_));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "completed") {
            std::string operation;
            int count = 0;
            words >> operation >> count;
            report.completed[operation] = count;
        } else if (kind == "busy") {
            words >> report.busy;
        } else if (kind == "failure") {
            report.failures.push_back(line.substr(kind.size() + 1));
        }
    }
    return report;
}

std::string WorkerProcess::out() const {
    return fileText(outFile_);
}

std::string WorkerProcess::err() const {
    return fileText(errFile_);
}

std::string makeScratchDirectory() {
    const char* base = std::getenv("ZKV_SANDBOX_DIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/two_programs_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory under " + pattern);
    }
    return pattern;
}

}  // namespace twoprograms
