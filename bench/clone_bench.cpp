// Measures zkv-tokenctl's clone of a token with 3 boards of 17 sensors onto 10 tokens, behind
// the sandbox's pcscd, beside the bare PC/SC floors of the same commands. Run it inside
// scripts/pcsc-sandbox.
//
// The token store examines only the first ten readers, so the source and ten destinations
// cannot be present at once: the clone runs as its two halves, reading the source into a
// backup file (the source alone in reader 0) and cloning that file onto the ten destinations
// (readers 0 to 9), each timed as the companion runs it.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/commands.h"
#include "bench/bench_options.h"
#include "bench/clone_bench_tokens.h"
#include "bench/clone_floor.h"
#include "bench/report_table.h"
#include "bench/stats.h"
#include "store/session.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/token_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

// One sample per timed run in each vector: the commands sent, the companion operation's ms, floor
// (a) and floor (b).
struct Samples {
    std::vector<double> commands;
    std::vector<double> op;
    std::vector<double> bare;
    std::vector<double> alone;

    OperationResult result(const std::string& name) const {
        return {name, summarize(commands), summarize(op), summarize(bare), summarize(alone)};
    }
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The runtime_error thrown here reaches runBenchMain, which prints it and exits with 1.
void expectOk(ExitStatus status, const char* what) {
    if (status != ExitStatus::Ok) {
        throw std::runtime_error(std::string(what) + " ended with status " +
                                 std::to_string(static_cast<int>(status)));
    }
}

// One half of the clone: its wall time and one journal per token taking part, in reader order.
struct Half {
    double op = 0;
    std::vector<std::vector<emulator::JournalEntry>> journals;
};

// The source sits in reader 0 only while this function runs, so it is gone before the ten
// destinations are plugged in.
Half readSource(const std::string& backup, const CommandOutput& output) {
    rig::PluggedToken source(0, CloneSourceState());
    // Cleared so the journal holds only the backup's commands.
    source.token().clearJournal();
    const Clock::time_point start = Clock::now();
    expectOk(RunBackup("0", backup, true, false, output), "backup");
    // The journal is read after the clock stops, so collecting it is not timed.
    return {millisecondsSince(start), {source.token().journal()}};
}

// Destination k goes into reader k with its own start state, and the clone is told the reader
// numbers "0" to "9".
Half writeDestinations(const std::string& backup, const CommandOutput& output) {
    std::vector<std::unique_ptr<rig::PluggedToken>> tokens;
    std::vector<std::string> numbers;
    for (int k = 0; k < kBenchDestinations; ++k) {
        tokens.push_back(std::make_unique<rig::PluggedToken>(k, CloneDestinationState(k)));
        tokens.back()->token().clearJournal();
        numbers.push_back(std::to_string(k));
    }
    const Clock::time_point start = Clock::now();
    expectOk(RunClone(backup, numbers, RestoreRequest{}, output), "clone");
    // Timing ends before the journals are collected.
    Half half{millisecondsSince(start), {}};
    for (const auto& token : tokens) half.journals.push_back(token->token().journal());
    return half;
}

// Each journal replayed on a token alone in reader 0, in the state the journal started from.
void addFloors(const Half& half, const std::function<emulator::TokenState(int)>& startState,
               Samples& samples) {
    double commands = 0;
    double bare = 0;
    double alone = 0;
    // Sums the floors over all tokens of the half, so each call adds exactly one sample per
    // column.
    for (std::size_t k = 0; k < half.journals.size(); ++k) {
        const int index = static_cast<int>(k);
        commands += static_cast<double>(half.journals[k].size());
        {
            // A fresh token in the journal's start state, because a replay leaves the token in the
            // state the journal ended in.
            rig::PluggedToken token(0, startState(index));
            bare += TimeBareSessions(half.journals[k]);
        }
        rig::PluggedToken token(0, startState(index));
        alone += TimeCommandsAlone(half.journals[k]);
    }
    samples.commands.push_back(commands);
    samples.op.push_back(half.op);
    samples.bare.push_back(bare);
    samples.alone.push_back(alone);
}

// The number of store sessions, summed over the tokens of the half.
std::size_t sessionCount(const Half& half) {
    std::size_t count = 0;
    for (const auto& journal : half.journals) count += SplitIntoSessions(journal).size();
    return count;
}

int runBench(int repeat) {
    rig::waitForReaders();
    SetDiagnosticStreams(nullptr, nullptr);
    // The companion's normal output goes to /dev/null and its errors to standard error.
    std::FILE* discard = std::fopen("/dev/null", "w");
    if (discard == nullptr) throw std::runtime_error("cannot open /dev/null");
    const CommandOutput output{discard, stderr};
    const rig::ScratchFolder scratch("clone_bench");
    // The same backup file is written and then read on every run.
    const std::string backup = scratch.file("clone_bench_source.json");
    Samples read;
    Samples write;
    Samples total;
    // Overwritten on every run; the report prints the counts from the last run.
    std::size_t sessions[2] = {0, 0};
    for (int run = 0; run < repeat; ++run) {
        // The read must come first: the clone reads the backup file that it writes.
        const Half source = readSource(backup, output);
        const Half destinations = writeDestinations(backup, output);
        sessions[0] = sessionCount(source);
        sessions[1] = sessionCount(destinations);
        addFloors(
            source, [](int) { return CloneSourceState(); }, read);
        // Index k yields CloneDestinationState(k), the state destination k had before the clone.
        addFloors(destinations, CloneDestinationState, write);
        // Each total adds the sample this run has just pushed to each half.
        total.commands.push_back(read.commands.back() + write.commands.back());
        total.op.push_back(read.op.back() + write.op.back());
        total.bare.push_back(read.bare.back() + write.bare.back());
        total.alone.push_back(read.alone.back() + write.alone.back());
    }
    std::fclose(discard);
    std::printf(
        "clone_bench: %d runs; source 3 boards x 17 sensors, %d destinations; store sessions: "
        "%zu reading, %zu writing\n"
        "(a) one bare PC/SC session per store session with the same commands, (b) the commands "
        "alone on an open connection\n\n",
        repeat, kBenchDestinations, sessions[0], sessions[1]);
    printReport(stdout, {read.result("read source (backup)"),
                         write.result("write 10 tokens (clone)"), total.result("clone in all")});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Three runs by default and at most 100; the clone benchmark takes no --delay-ms.
    return runBenchMain(
        argc, argv,
        {"clone_bench", "zkv-tokenctl's clone of a full token onto ten tokens", 3, 100, {}},
        [](const BenchOptions& options) { return runBench(options.repeat); });
}
