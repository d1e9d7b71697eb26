#include "tests/companion/tokenctl_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace companiontest {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::string fileText(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Exit status of the child, or -1 when it had to be killed or did not exit normally.
int waitFor(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs program with arguments (program first), streams captured.
TokenctlRun run(std::vector<std::string> words) {
    const std::string dir = MakeScratchDirectory();
    const std::string outFile = dir + "/out";
    const std::string errFile = dir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);
    TokenctlRun done;
    done.status = waitFor(child);
    done.out = fileText(outFile);
    done.err = fileText(errFile);
    return done;
}

}  // namespace

std::string MakeScratchDirectory() {
    const char* base = std::getenv("ZKV_SANDBOX_DIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tokenctl.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TokenctlRun RunTokenctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{ZKV_TOKENCTL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run(words);
}

TokenctlRun RunTokenctlWith(const std::vector<std::string>& environment,
                            const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"/usr/bin/env"};
    words.insert(words.end(), environment.begin(), environment.end());
    words.push_back(ZKV_TOKENCTL);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run(words);
}

TokenctlRun RunTokenctlOnTerminal(const std::vector<std::string>& arguments,
                                  const std::string& typed) {
    // The arguments are plain words (numbers, options, file names without blanks).
    std::string command = ZKV_TOKENCTL;
    for (const std::string& argument : arguments) command += " " + argument;
    if (typed.empty()) {
        return run({"/usr/bin/script", "--quiet", "--return", "--command", command, "/dev/null"});
    }
    // script passes what it reads to the terminal; it keeps running until the program ends.
    return run({"/bin/sh", "-c",
                "printf '" + typed + "' | /usr/bin/script --quiet --return --command '" + command +
                    "' /dev/null"});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace companiontest
