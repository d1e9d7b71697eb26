#include "bench/bench_options.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

std::optional<int> wholeNumber(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<BenchOptions> parseBenchOptions(int argc, const char* const* argv,
                                              std::string& error) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--repeat") {
            const std::optional<int> n =
                i + 1 < argc ? wholeNumber(argv[i + 1], 1, BenchOptions::kMaxRepeat) : std::nullopt;
            if (!n) {
                error = "--repeat needs a whole number from 1 to " +
                        std::to_string(BenchOptions::kMaxRepeat);
                return std::nullopt;
            }
            options.repeat = *n;
            ++i;
        } else {
            error = "unknown argument '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    return options;
}

std::optional<BenchOptions> benchOptionsOrExit(int argc, const char* const* argv,
                                               const char* program, const char* usage,
                                               int& exitCode) {
    std::string error;
    std::optional<BenchOptions> options = parseBenchOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), usage);
        exitCode = 2;
        return std::nullopt;
    }
    if (options->help) {
        std::fputs(usage, stdout);
        exitCode = 0;
        return std::nullopt;
    }
    return options;
}
