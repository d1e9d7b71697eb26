// diff through the real program.

#include <nlohmann/json.hpp>

#include "store/files.h"
#include "store/session.h"
#include "tests/companion/companion_fixture.h"

namespace companiontest {
namespace {

// Runs diff through the real program, against a backup file and against a second token. The first
// test shows that a token and its own backup match. It then rewrites one word on the token through
// the store's file writer, and diff must report exactly that word, as text and as JSON, with
// status 1. The second test compares a named token that has boards with a fresh one.
TEST_F(CompanionTest, TokenAndItsOwnBackupShowNoDifferenceUntilOneParameterChanges) {
    plug(0, SourceState(0x00000070));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);

    const TokenctlRun same = RunTokenctl({"diff", "0", backup});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");

    // Word 29 (vAir) of sensor 0x2000 changes on the token, written here through the store.
    SensorRecord record = SampleRecord(2);
    record.setFloatWord(29, 2.5f);
    SetDiagnosticStreams(nullptr, nullptr);
    // Writes the changed record as the file of board 5, sensor 0x2000 through the store.
    ASSERT_TRUE(
        WriteDataFile(FilePath{kBoard, 0x2000}, record.bytes().data(), record.bytes().size(), 0));

    const TokenctlRun changed = RunTokenctl({"diff", "0", backup});
    EXPECT_EQ(changed.status, 1) << changed.err;
    // The line reads token value -> backup value: 2.5 is now on the token, and 0.1 is kept in the
    // backup.
    EXPECT_EQ(changed.out, "board 5, sensor 0x2000, word 29 vAir: 2.5 -> 0.1\n");

    const TokenctlRun json = RunTokenctl({"diff", "--json", "0", backup});
    EXPECT_EQ(json.status, 1) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["differences"].size(), 1u) << json.out;
    EXPECT_EQ(document["differences"][0]["word"], 29);
    EXPECT_EQ(document["differences"][0]["sensor"], "0x2000");
}

TEST_F(CompanionTest, DiffOfTwoTokensNamesTheNameAndTheBoardsOnlyOneHolds) {
    plug(0, SourceState(0x00000080));
    plug(1, FreshState(0x00000081));
    const TokenctlRun run = RunTokenctl({"diff", "0", "1"});
    // The fresh token has no name and no boards, so only the name and the two source boards
    // differ. The sensors of a board held on one side only get no lines of their own.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "name: \"Склад 3\" -> no name\n"
              "board 5: only in token 0\n"
              "board 12: only in token 0\n");
}

}  // namespace
}  // namespace companiontest
