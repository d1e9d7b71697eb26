// Measures the program's start-up, from process start to the main window showing its lists,
// with 1 and with 10 tokens present, beside the token sessions those lists need (through the
// store, and as bare PC/SC sessions), and the program's peak resident memory. Run it inside
// scripts/pcsc-sandbox, under xvfb-run for a real display.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bare_pcsc.h"
#include "bench/quiet_output.h"
#include "bench/stats.h"
#include "store/enumeration.h"
#include "store/files.h"
#include "store/text_codec.h"
#include "tests/support/process.h"
#include "tests/support/token_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct StartupRun {
    double ms;
    double peakRssMb;
};

// Starts the probe, waits for its line, and reads its peak resident memory when it has ended.
// The probe writes its line to the descriptor it is given: its standard output carries the
// store's progress lines.
StartupRun runProbe(const std::string& probe) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Only the writing end goes to the probe.
    fcntl(fds[1], F_SETFD, 0);
    const Clock::time_point start = Clock::now();
    std::optional<rig::Process> process;
    try {
        process.emplace(
            rig::Command({probe, std::to_string(fds[1])}).withOutput(rig::Stream::null()));
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    char line[16];
    const ssize_t got = read(fds[0], line, sizeof line);
    const double ms = msSince(start);
    close(fds[0]);
    if (got <= 0 || process->wait() != 0) {
        throw std::runtime_error("the probe did not show its window");
    }
    return {ms, static_cast<double>(process->usage().ru_maxrss) / 1024.0};
}

// What the main window's lists ask of the store: the token list, then the first token's top
// level and free memory.
void readLists() {
    EnumerateTokens();
    ListDirectory(FilePath(), 0);
    ReadTokenFreeSpace(0);
}

struct Row {
    int tokens;
    Summary startup;
    Summary rss;
    Summary store;
    Summary bare;
};

Row measure(int tokenCount, const std::string& probe, int repeat) {
    std::vector<std::unique_ptr<rig::PluggedToken>> plugged;
    for (int i = 0; i < tokenCount; ++i) {
        const std::string name = Utf8ToCp1251("Токен " + std::to_string(10 + i)).value();
        plugged.push_back(std::make_unique<rig::PluggedToken>(
            i, emulator::TokenState::ready(0x1000 + i, name, {{1234, {}}, {77, {}}})));
    }
    // One unmeasured start warms up; one run of the lists records the sessions' commands.
    runProbe(probe);
    for (auto& token : plugged) token->token().clearJournal();
    EnumerateTokens();
    std::vector<CommandReplay> sessions;
    for (auto& token : plugged) sessions.push_back(replayOf(token->token().journal()));
    plugged[0]->token().clearJournal();
    ListDirectory(FilePath(), 0);
    sessions.push_back(replayOf(plugged[0]->token().journal()));
    plugged[0]->token().clearJournal();
    ReadTokenFreeSpace(0);
    sessions.push_back(replayOf(plugged[0]->token().journal()));

    std::vector<double> startup, rss, store, bare;
    for (int r = 0; r < repeat; ++r) {
        const StartupRun run = runProbe(probe);
        startup.push_back(run.ms);
        rss.push_back(run.peakRssMb);
        const Clock::time_point start = Clock::now();
        readLists();
        store.push_back(msSince(start));
        double floor = 0;
        for (std::size_t s = 0; s < sessions.size(); ++s) {
            floor += timeBareSession(sessions[s], s < static_cast<std::size_t>(tokenCount));
        }
        bare.push_back(floor);
    }
    return {tokenCount, summarize(startup), summarize(rss), summarize(store), summarize(bare)};
}

}  // namespace

int main(int argc, char** argv) {
    const int repeat = argc > 1 ? std::atoi(argv[1]) : 20;
    if (repeat < 1 || repeat > 1000) {
        std::fprintf(stderr, "usage: startup_bench [repeat 1..1000, default 20]\n");
        return 2;
    }
    const std::string probe =
        std::string(argv[0]).substr(0, std::string(argv[0]).rfind('/') + 1) + "startup_probe";
    try {
        rig::waitForReaders();
        QuietStdout quiet;
        std::vector<Row> rows;
        for (const int tokens : {1, 10}) rows.push_back(measure(tokens, probe, repeat));
        std::FILE* out = quiet.report();
        std::fprintf(out, "%6s | %17s | %17s | %17s | %13s\n", "tokens", "start-up ms",
                     "store lists ms", "bare sessions ms", "peak RSS MB");
        std::fprintf(out, "%6s | %8s %8s | %8s %8s | %8s %8s | %6s %6s\n", "", "median", "p90",
                     "median", "p90", "median", "p90", "median", "p90");
        for (const Row& row : rows) {
            std::fprintf(out, "%6d | %8.1f %8.1f | %8.1f %8.1f | %8.1f %8.1f | %6.1f %6.1f\n",
                         row.tokens, row.startup.median, row.startup.p90, row.store.median,
                         row.store.p90, row.bare.median, row.bare.p90, row.rss.median, row.rss.p90);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
