// Measures zkv-tokenctl report of a token with 3 boards of 17 sensors: the whole program as a
// technician runs it (process start, reading the token, layout, writing the file), as PDF and
// as HTML, and as PDF compared with a backup. Run it inside
// scripts/pcsc-sandbox.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "bench/clone_bench_tokens.h"
#include "bench/stats.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/token_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
    double ms = 0;
    double cpuMs = 0;  // the program's own processor time, user and system
    std::size_t commands = 0;
};

double milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// Runs zkv-tokenctl and returns the processor time it used.
double runTokenctl(std::vector<std::string> arguments) {
    const std::string command = arguments.front();
    arguments.insert(arguments.begin(), ZKV_TOKENCTL);
    rig::Process tokenctl(
        rig::Command(arguments).withInput(rig::Stream::inherit()).withOutput(rig::Stream::null()));
    if (tokenctl.wait() != 0) throw std::runtime_error("zkv-tokenctl " + command + " failed");
    const rusage& usage = tokenctl.usage();
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

Timing timed(rig::PluggedToken& token, const std::vector<std::string>& arguments) {
    token.token().clearJournal();
    const Clock::time_point start = Clock::now();
    Timing timing;
    timing.cpuMs = runTokenctl(arguments);
    timing.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    timing.commands = token.token().journal().size();
    return timing;
}

int runBench(int repeat, const std::vector<int>& delays) {
    rig::waitForReaders();
    const rig::ScratchFolder scratch("report_bench");
    const std::string& folder = scratch.path();
    const std::string backup = folder + "/report_bench.json";
    const std::string pdf = folder + "/report_bench.pdf";
    const std::string html = folder + "/report_bench.html";

    rig::PluggedToken token(0, CloneSourceState());
    // The backup to compare with: the token's own, so every value is compared.
    runTokenctl({"backup", "0", backup, "--force"});

    struct Row {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Row rows[] = {
        {"report, PDF", {"report", "0", "-o", pdf, "--force"}},
        {"report, HTML", {"report", "0", "-o", html, "--force"}},
        {"report --against a backup, PDF",
         {"report", "0", "--against", backup, "-o", pdf, "--force"}},
    };
    std::printf(
        "report_bench: zkv-tokenctl report of 3 boards x 17 sensors, %d runs each "
        "(whole process)\n\n"
        "| operation | ms per command | commands | median ms | p90 ms | cpu ms |\n"
        "|---|---|---|---|---|---|\n",
        repeat);
    for (int delay : delays) {
        token.setCommandDelay(delay);
        for (const Row& row : rows) {
            timed(token, row.arguments);  // warm-up: page cache, fonts
            std::vector<double> ms, cpuMs;
            std::size_t commands = 0;
            for (int run = 0; run < repeat; ++run) {
                const Timing timing = timed(token, row.arguments);
                ms.push_back(timing.ms);
                cpuMs.push_back(timing.cpuMs);
                commands = timing.commands;
            }
            const Summary summary = summarize(ms);
            std::printf("| %s | %d | %zu | %.0f | %.0f | %.0f |\n", row.name, delay, commands,
                        summary.median, summary.p90, summarize(cpuMs).median);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runBenchMain(
        argc, argv,
        {"report_bench", "zkv-tokenctl report of a 3 x 17 sensor token", 10, 1000, {0, 5}},
        [](const BenchOptions& options) { return runBench(options.repeat, options.delaysMs); });
}
