#pragma once

// The benchmark's command line: store_bench [--repeat N]

#include <optional>
#include <string>

struct BenchOptions {
    static constexpr int kDefaultRepeat = 200;
    static constexpr int kMaxRepeat = 10000;

    int repeat = kDefaultRepeat;
    bool help = false;
};

inline constexpr char kBenchUsage[] =
    "usage: scripts/pcsc-sandbox -- store_bench [--repeat N]\n"
    "  --repeat N   measurements per operation and column (1 to 10000, default 200)\n";

// The options, or nothing with error set to a one-line reason.
std::optional<BenchOptions> parseBenchOptions(int argc, const char* const* argv,
                                              std::string& error);

// The options for a benchmark's main; nothing when the program should end at once with
// exitCode: 0 after printing usage for --help, 2 after a one-line reason and usage.
std::optional<BenchOptions> benchOptionsOrExit(int argc, const char* const* argv,
                                               const char* program, const char* usage,
                                               int& exitCode);
