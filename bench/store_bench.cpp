// Measures the token store operations against a virtual token behind the sandbox's pcscd, beside
// two floors made of plain PC/SC calls. Run it inside scripts/pcsc-sandbox.

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/bare_pcsc.h"
#include "bench/bench_options.h"
#include "bench/quiet_output.h"
#include "bench/report_table.h"
#include "bench/stats.h"
#include "bench/store_operations.h"
#include "card/exception.h"
#include "tests/support/token_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

// Operations that leave the token unchanged have no restore, so nothing is called for them.
void restore(const BenchOperation& operation) {
    if (operation.restore) operation.restore();
}

// Times the operation and two floors that replay the commands of one warm-up run: a bare PC/SC
// session, with its own reader snapshot when the operation takes one, and the commands alone on an
// open connection. Each of the three changes the token as the operation does, so restore follows
// every one of them and each run starts from the same token.
OperationResult measure(const BenchOperation& operation, emulator::VirtualToken& token,
                        int repeat) {
    // One unmeasured run warms up and records the commands the floors replay.
    token.clearJournal();
    operation.run();
    // The replay is recorded once, so every floor run sends the same commands.
    const CommandReplay replay = replayOf(token.journal());
    restore(operation);

    std::vector<double> commands;
    std::vector<double> op;
    std::vector<double> bare;
    std::vector<double> alone;
    // The three columns take turns, so that a slow spell of the machine hits all of them.
    for (int i = 0; i < repeat; ++i) {
        token.clearJournal();
        const Clock::time_point start = Clock::now();
        operation.run();
        op.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The journal was cleared just before this run, so this is the number of commands one run
        // sent.
        commands.push_back(static_cast<double>(token.journal().size()));
        restore(operation);

        bare.push_back(timeBareSession(replay, operation.tokenListSnapshot));
        restore(operation);
        alone.push_back(timeCommandsAlone(replay));
        restore(operation);
    }
    return {operation.name, summarize(commands), summarize(op), summarize(bare), summarize(alone)};
}

// Keeps the bench token plugged for the whole run; the first operation that fails ends the bench
// with status 1, before any table is printed.
int runBench(const BenchOptions& options) {
    rig::waitForReaders();
    rig::PluggedToken plugged(kBenchReader, benchTokenState());
    QuietStdout quiet;
    std::fprintf(quiet.report(),
                 "store_bench: %d runs per column, token in '%s'\n"
                 "(a) bare PC/SC session with the same commands, (b) the commands alone on an "
                 "open connection\n\n",
                 options.repeat, rig::readerName(kBenchReader).c_str());
    // Flushed so the heading appears before the measurements begin.
    std::fflush(quiet.report());

    std::vector<OperationResult> results;
    for (const BenchOperation& operation : storeOperations(plugged.token())) {
        try {
            results.push_back(measure(operation, plugged.token(), options.repeat));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "store_bench: %s: %s\n", operation.name.c_str(), e.what());
            return 1;
        } catch (const Token::Exception&) {
            std::fprintf(stderr, "store_bench: %s: a token answer could not be read\n",
                         operation.name.c_str());
            return 1;
        }
    }
    printReport(quiet.report(), results);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runBenchMain(
        argc, argv,
        {"store_bench", "the token store operations against bare PC/SC floors", 200, 10000, {}},
        runBench);
}
