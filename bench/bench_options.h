#pragma once

// The command line every benchmark takes: --repeat N, and --delay-ms MS... where the benchmark
// times the virtual tokens at more than one delay per command.

#include <functional>
#include <vector>

struct BenchOptions {
    int repeat = 0;
    std::vector<int> delaysMs;  // empty where the benchmark takes no --delay-ms
};

struct BenchCommandLine {
    const char* name;         // the program's name, the first word of its error line
    const char* description;  // what --help says the benchmark measures
    int defaultRepeat;
    int maxRepeat;
    std::vector<int> defaultDelaysMs;  // empty: no --delay-ms option
};

// Reads the command line (--help prints the usage and ends with 0; a wrong option prints the
// reason and ends with CLI11's exit code), then runs the benchmark. An
// exception thrown by it becomes the line "NAME: what" on standard error and exit code 1.
int runBenchMain(int argc, char** argv, const BenchCommandLine& commandLine,
                 const std::function<int(const BenchOptions&)>& bench);
