// The child-process helper and the scratch folder of tests and benchmarks.

#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Run, CapturesBothStreamsTheStatusAndTheEnvironment) {
    // The shell sees the extra variable in its environment and exits with 3, which run reports as
    // the status.
    const rig::RunResult run =
        rig::run(rig::Command({"sh", "-c", "echo out $ZKV_PROCESS_TEST; echo err >&2; exit 3"})
                     .withEnvironment({{"ZKV_PROCESS_TEST", "set"}}),
                 10s);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "out set\n");
    EXPECT_EQ(run.err, "err\n");
}

TEST(Run, KillsAChildThatOutlivesTheTimeout) {
    const auto start = std::chrono::steady_clock::now();
    const rig::RunResult run = rig::run(rig::Command({"sleep", "30"}), 200ms);
    // sleep 30 outlives the 200 ms, so run kills it and reports -1; the 10 s bound checks that run
    // did not wait for sleep to finish.
    EXPECT_EQ(run.status, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(Process, ReadsLinesAndEndsOnRequest) {
    // exec makes sleep replace the shell, so SIGTERM reaches sleep itself and ends it by a signal.
    rig::Process child(rig::Command({"sh", "-c", "echo starting; echo ready; exec sleep 30"})
                           .withOutput(rig::Stream::pipe()));
    EXPECT_TRUE(child.waitForLine("ready", 10s));
    EXPECT_TRUE(child.running());
    EXPECT_EQ(child.terminate(10s), -1);  // ended by SIGTERM
    EXPECT_FALSE(child.running());
}

TEST(Process, AProgramThatCannotStartThrows) {
    EXPECT_THROW(rig::Process(rig::Command({"/nonexistent/zkv-program"})), std::runtime_error);
}

TEST(ScratchFolder, LeavesNothingBehind) {
    std::string path;
    {
        const rig::ScratchFolder scratch("process_test");
        path = scratch.path();
        // rfind at position 0 checks that the folder name starts with the prefix and a dot,
        // followed by the suffix that mkdtemp fills in.
        EXPECT_EQ(fs::path(path).filename().string().rfind("process_test.", 0), 0u);
        fs::create_directory(scratch.file("inner"));
        std::ofstream(scratch.file("inner/file")) << "x";
        ASSERT_TRUE(fs::exists(scratch.file("inner/file")));
    }
    // remove_all at the end of the block removed even the non-empty inner folder.
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
