// zkv-tokenctl: the command-line companion for backing up, restoring, cloning and comparing
// tokens, built on the token store alone.

#include <cstdio>
#include <exception>

#include "app/companion/command_line.h"

int main(int argc, char** argv) {
    try {
        return static_cast<int>(RunCommandLine(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zkv-tokenctl: unexpected failure: %s\n", e.what());
        return static_cast<int>(ExitStatus::Token);
    }
}
