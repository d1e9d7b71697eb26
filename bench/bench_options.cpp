/*
 * Builds a CLI11 command line from a BenchCommandLine, fills a BenchOptions first with its
 * defaults and then with whatever the user passed, and hands the options to the benchmark
 * callback. The --delay-ms option exists only when the defaults list delays. A std::exception
 * escaping the callback becomes the line "NAME: what" on standard error and exit code 1.
 */
#include "bench/bench_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

int runBenchMain(int argc, char** argv, const BenchCommandLine& commandLine,
                 const std::function<int(const BenchOptions&)>& bench) {
    CLI::App app(std::string(commandLine.name) + ": " + commandLine.description +
                     ", run inside scripts/pcsc-sandbox",
                 commandLine.name);
    // Seeded with the defaults so that an option left off the command line keeps its default
    // value.
    BenchOptions options{commandLine.defaultRepeat, commandLine.defaultDelaysMs};
    app.add_option("--repeat", options.repeat,
                   "timed runs per row and column (default " +
                       std::to_string(commandLine.defaultRepeat) + ")")
        ->check(CLI::Range(1, commandLine.maxRepeat));
    if (!commandLine.defaultDelaysMs.empty()) {
        std::string defaults;
        for (const int delay : commandLine.defaultDelaysMs) {
            // Joins the default delays with single spaces, so {0, 5} becomes "0 5" in the help
            // text.
            defaults += (defaults.empty() ? "" : " ") + std::to_string(delay);
        }
        // Each delay given is checked against the range 0 to 1000 ms.
        app.add_option("--delay-ms", options.delaysMs,
                       "milliseconds per command (default " + defaults + ")")
            ->check(CLI::Range(0, 1000));
    }
    // On --help or a bad option, this macro returns from runBenchMain before the benchmark runs.
    CLI11_PARSE(app, argc, argv);
    try {
        return bench(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", commandLine.name, e.what());
        return 1;
    }
}
