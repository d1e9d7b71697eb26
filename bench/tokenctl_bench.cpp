// Measures zkv-tokenctl's backup, restore and clone of a token with 3 boards of 17 sensors
// against the floor (bench/tokenctl_floor.h), with the virtual tokens answering at once and
// at a real token's pace. Run it inside scripts/pcsc-sandbox.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/command_line.h"
#include "bench/bench_options.h"
#include "bench/clone_bench_tokens.h"
#include "bench/quiet_output.h"
#include "bench/stats.h"
#include "bench/tokenctl_floor.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/token_rig.h"

namespace {

using Clock = std::chrono::steady_clock;
using Tokens = std::vector<std::unique_ptr<rig::PluggedToken>>;

// Destinations go into readers 1 to 3, matching the clone command's arguments after the source in
// reader 0.
constexpr int kCloneDestinations = 3;

// Commands are summed over every plugged token's journal and kept as a double so summarize can
// take them.
struct Measurement {
    double commands = 0;
    double ms = 0;
};

// One operation: the tokens it starts from, the companion's command line and the floor.
struct Operation {
    std::string name;
    // Called before each measured run, so every run starts from fresh tokens in the same states.
    std::function<Tokens()> plug;
    std::vector<std::string> arguments;
    std::function<void()> floor;
};

// State i goes into reader i, so the order of states is the order of readers.
Tokens plugged(const std::vector<emulator::TokenState>& states) {
    Tokens tokens;
    for (std::size_t i = 0; i < states.size(); ++i) {
        tokens.push_back(std::make_unique<rig::PluggedToken>(static_cast<int>(i), states[i]));
    }
    return tokens;
}

// Plugs fresh tokens, sets their command delay and clears their journals before the clock starts,
// so only run is timed; the tokens live only until this call returns.
Measurement measure(const Operation& operation, int delayMs, const std::function<void()>& run) {
    Tokens tokens = operation.plug();
    for (auto& token : tokens) {
        token->setCommandDelay(delayMs);
        token->token().clearJournal();
    }
    const Clock::time_point start = Clock::now();
    run();
    Measurement result;
    result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (auto& token : tokens) {
        result.commands += static_cast<double>(token->token().journal().size());
    }
    return result;
}

// Builds an argv with the program name first, as a process would get it; the pointers stay valid
// because words is not changed after they are taken. A status other than Ok throws with the
// subcommand and the status number.
void runCompanion(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"zkv-tokenctl"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    const ExitStatus status = RunCommandLine(static_cast<int>(argv.size()), argv.data());
    if (status != ExitStatus::Ok) {
        throw std::runtime_error("zkv-tokenctl " + arguments.front() + " ended with status " +
                                 std::to_string(static_cast<int>(status)));
    }
}

// A zero floor gives 0 instead of a division: ratio(12, 0) is 0.
double ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

// The source comes first, in reader 0, then the destinations made by CloneDestinationState(0) to
// (2).
std::vector<emulator::TokenState> cloneTokens() {
    std::vector<emulator::TokenState> states{CloneSourceState()};
    for (int k = 0; k < kCloneDestinations; ++k) states.push_back(CloneDestinationState(k));
    return states;
}

// The restore command reads the file the backup command wrote, and the restore floor uses the
// image the backup floor read through the shared pointer, so backup must stay ahead of restore in
// this list.
std::vector<Operation> operations(const std::string& folder) {
    const std::string backup = folder + "/tokenctl_bench.json";
    const std::string floorFile = folder + "/tokenctl_bench.floor";
    // The floor restores what the floor backup read from the same source.
    auto image = std::make_shared<FloorImage>();
    return {
        {"backup",
         [] { return plugged({CloneSourceState()}); },
         {"backup", "0", backup, "--force"},
         [=] {
             *image = FloorBackup(rig::readerName(0));
             // The floor backup also ends with its image in a file, as the companion's backup
             // does.
             SaveFloorImage(floorFile, *image);
         }},
        {"restore",
         [] { return plugged({CloneDestinationState(0)}); },
         {"restore", backup, "0"},
         [=] { FloorRestore(rig::readerName(0), *image); }},
        {"clone onto 3 tokens",
         [] { return plugged(cloneTokens()); },
         {"clone", "0", "1", "2", "3"},
         [=] {
             // The source is read once and written onto each destination.
             const FloorImage source = FloorBackup(rig::readerName(0));
             for (int k = 1; k <= kCloneDestinations; ++k) FloorRestore(rig::readerName(k), source);
         }},
    };
}

// For each delay and operation, runs the companion and its floor in turn repeat times and prints
// one row of medians; the delay fills the ms per command column.
int runBench(int repeat, const std::vector<int>& delays) {
    rig::waitForReaders();
    const rig::ScratchFolder scratch("tokenctl_bench");
    const std::string& folder = scratch.path();
    QuietStdout quiet;
    std::FILE* out = quiet.report();
    std::fprintf(out,
                 "tokenctl_bench: %d runs each (medians); source 3 boards x 17 sensors; floor: "
                 "bare PC/SC, fewest commands\n\n",
                 repeat);
    std::fprintf(out,
                 "| operation | ms per command | commands | floor | / floor | wall ms | floor ms "
                 "| / floor |\n|---|---|---|---|---|---|---|---|\n");
    for (int delay : delays) {
        // operations is called anew for each delay, so each delay starts with a fresh floor image.
        for (const Operation& operation : operations(folder)) {
            std::vector<double> commands, ms, floorCommands, floorMs;
            for (int run = 0; run < repeat; ++run) {
                const Measurement companion =
                    measure(operation, delay, [&] { runCompanion(operation.arguments); });
                const Measurement floor = measure(operation, delay, operation.floor);
                commands.push_back(companion.commands);
                ms.push_back(companion.ms);
                floorCommands.push_back(floor.commands);
                floorMs.push_back(floor.ms);
            }
            const double c = summarize(commands).median;
            const double fc = summarize(floorCommands).median;
            const double t = summarize(ms).median;
            const double ft = summarize(floorMs).median;
            std::fprintf(out, "| %s | %d | %.0f | %.0f | %.2f | %.1f | %.1f | %.2f |\n",
                         operation.name.c_str(), delay, c, fc, ratio(c, fc), t, ft, ratio(t, ft));
            // Flushed after each row so rows appear as they are measured.
            std::fflush(out);
        }
    }
    return 0;
}

}  // namespace

// The lambda passes the parsed repeat count and delays on to runBench.
int main(int argc, char** argv) {
    return runBenchMain(
        argc, argv,
        {"tokenctl_bench",
         "zkv-tokenctl's backup, restore and clone against the command floor",
         3,
         100,
         {0, 5}},
        [](const BenchOptions& options) { return runBench(options.repeat, options.delaysMs); });
}
