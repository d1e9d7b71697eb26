#include "tests/companion/tokenctl_process.h"

#include <chrono>
#include <sstream>

#include "tests/support/process.h"

namespace companiontest {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

TokenctlRun run(std::vector<std::string> words) {
    const rig::RunResult done = rig::run(rig::Command(std::move(words)), kTimeLimit);
    return {done.status, done.out, done.err};
}

}  // namespace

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
