/*
 * Starts the zkv-tokenctl program named by ZKV_TOKENCTL as a child process through rig::run and
 * turns its result into a TokenctlRun. RunTokenctl and RunTokenctlWith both build the word list in
 * tokenctl() and wait in run() for at most kTimeLimit, the second with extra environment
 * variables. RunTokenctlOnTerminal instead joins the words into one command line for script,
 * piping any typed text in through printf. Lines splits text for callers.
 */
#include "tests/companion/tokenctl_process.h"

#include <chrono>
#include <sstream>

#include "tests/support/process.h"

namespace companiontest {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

TokenctlRun run(const rig::Command& command) {
    const rig::RunResult done = rig::run(command, kTimeLimit);
    // The three fields are copied in the order TokenctlRun declares them: status, out, err.
    return {done.status, done.out, done.err};
}

rig::Command tokenctl(const std::vector<std::string>& arguments) {
    // The program's path is the first word, followed by the arguments unchanged and in order.
    std::vector<std::string> words{ZKV_TOKENCTL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return rig::Command(std::move(words));
}

}  // namespace

TokenctlRun RunTokenctl(const std::vector<std::string>& arguments) {
    return run(tokenctl(arguments));
}

TokenctlRun RunTokenctlWith(const rig::Environment& environment,
                            const std::vector<std::string>& arguments) {
    return run(tokenctl(arguments).withEnvironment(environment));
}

TokenctlRun RunTokenctlOnTerminal(const std::vector<std::string>& arguments,
                                  const std::string& typed) {
    // The arguments are plain words (numbers, options, file names without blanks).
    std::string command = ZKV_TOKENCTL;
    // The words are joined with single blanks and no quoting, so each argument must be one plain
    // word.
    for (const std::string& argument : arguments) command += " " + argument;
    // With nothing to type, script runs the command directly, with no shell and no pipe in front
    // of it.
    if (typed.empty()) {
        return run(rig::Command(
            {"/usr/bin/script", "--quiet", "--return", "--command", command, "/dev/null"}));
    }
    // script passes what it reads to the terminal; it keeps running until the program ends.
    return run(
        rig::Command({"/bin/sh", "-c",
                      "printf '" + typed + "' | /usr/bin/script --quiet --return --command '" +
                          command + "' /dev/null"}));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each line break; a last line without a break is kept, text ending in a break
    // gives no empty last line, and empty lines in the middle stay.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace companiontest
