// What a user of such tools expects: tokens named by ID, --dry-run, the question --replace
// asks and --yes, --json results, and error lines that say what to do next.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/companion/companion_fixture.h"

namespace companiontest {
namespace {

// Checks the options users expect by running the real program against plugged virtual tokens:
// tokens named by ID, --dry-run, the --replace question and --yes, --json results, and error lines
// that say what to do next. Each test checks standard output, standard error, the exit status, and
// the stored tree or journal of the tokens. tokenWithForeignBoard builds the restore target for
// these tests. It is a ready token with no name, a board 7 the source lacks, and a sensor 0x1001
// on board 5 holding a record other than the source's. Against a source backup, --replace
// therefore has board 7 to delete and 0x1001 to overwrite.
emulator::TokenState tokenWithForeignBoard(std::uint32_t id) {
    return emulator::TokenState::ready(id, "",
                                       {{7, {{0x2001, BytesOf(SampleRecord(8))}}},
                                        {kBoard, {{0x1001, BytesOf(SampleRecord(9))}}}});
}

TEST_F(CompanionTest, DryRunListsTheChangesAndSendsNoWrite) {
    plug(0, SourceState(0x00000120));
    rig::PluggedToken& target = plug(1, tokenWithForeignBoard(0x00000121));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    const auto before = contents(target);
    // Emptied so that the journal checked at the end holds only what the two dry runs sent.
    target.token().clearJournal();

    const TokenctlRun run = RunTokenctl({"restore", "--dry-run", "--replace", backup, "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Six planned changes: the deletion of board 7, the name, the creation of board 12 and three
    // sensor writes. 0x1001 counts as replacing because the target already holds a different
    // record there, while 0x2000 and 0x2003 are new.
    EXPECT_EQ(
        Lines(run.out),
        (std::vector<std::string>{
            "would delete board 7 with its 1 sensor file(s)", "would write the name \"Склад 3\"",
            "would create board 12",
            "would write board 5, sensor 0x1001 (replacing other contents)",
            "would write board 5, sensor 0x2000 (new)", "would write board 12, sensor 0x2003 (new)",
            "token 1 (ID 0x00000121): dry run, nothing changed: 6 change(s) would be made, "
            "0 sensor file(s) already right"}));

    // -n acts as the short form of --dry-run here. The clone's JSON result must carry dryRun and
    // the same six planned changes.
    const TokenctlRun clone = RunTokenctl({"clone", "--json", "-n", "--replace", "0", "1"});
    EXPECT_EQ(clone.status, 0) << clone.err;
    const nlohmann::json document = nlohmann::json::parse(clone.out);
    EXPECT_EQ(document["tokens"][0]["dryRun"], true);
    EXPECT_EQ(document["tokens"][0]["planned"].size(), 6u);

    // Neither dry run may have sent a create, delete, write, name, PIN or formatting command, and
    // the stored tree is as before.
    EXPECT_FALSE(AnyChangingCommand(target.token().journal()));
    EXPECT_EQ(contents(target), before);
}

TEST_F(CompanionTest, TokensAreNamedByIdAsWellAsByNumber) {
    rig::PluggedToken& source = plug(0, SourceState(0x0000A1B2));
    rig::PluggedToken& target = plug(1, FreshState(0x0000A1B3));
    const std::string backup = file("token.json");
    // A hexadecimal ID names a token as well as its reader number does. The restore below matches
    // lower-case digits and reports the token's number, 1.
    EXPECT_EQ(RunTokenctl({"backup", "0x0000A1B2", backup}).status, 0);
    const TokenctlRun restored = RunTokenctl({"restore", "--json", backup, "0x0000a1b3"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(nlohmann::json::parse(restored.out)["token"]["number"], 1);
    EXPECT_EQ(contents(target), contents(source));
    // A diff status of 0 means no differences.
    EXPECT_EQ(RunTokenctl({"diff", "0x0000A1B2", "0x0000A1B3"}).status, 0);

    // An ID that no plugged token carries gives status 3 and points to list.
    const TokenctlRun missing = RunTokenctl({"show", "0x0BADBEEF"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err,
              "zkv-tokenctl: token with ID 0x0BADBEEF: no such token; 'zkv-tokenctl list' shows "
              "the tokens present\n");
}

TEST_F(CompanionTest, ReplaceAsksOnATerminalNamingWhatGoes) {
    plug(0, SourceState(0x00000130));
    rig::PluggedToken& target = plug(1, tokenWithForeignBoard(0x00000131));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    const auto before = contents(target);

    // On a terminal, --replace asks before deleting. The answer n must leave the target untouched
    // and end with status 6.
    const TokenctlRun declined =
        RunTokenctlOnTerminal({"restore", "--replace", backup, "1"}, "n\\n");
    EXPECT_EQ(declined.status, 6) << declined.out;
    EXPECT_NE(declined.out.find("board 7 with its 1 sensor file(s)"), std::string::npos)
        << declined.out;
    EXPECT_NE(declined.out.find("Delete these? [y/N]"), std::string::npos) << declined.out;
    EXPECT_EQ(contents(target), before);

    // With y the restore goes ahead, and board 7, which is not in the backup, is deleted.
    const TokenctlRun agreed = RunTokenctlOnTerminal({"restore", "--replace", backup, "1"}, "y\\n");
    EXPECT_EQ(agreed.status, 0) << agreed.out;
    EXPECT_FALSE(target.token().exists({7}));
}

TEST_F(CompanionTest, ResultsAsJson) {
    plug(0, SourceState(0x00000140));
    plug(1, FreshState(0x00000141));
    const std::string backup = file("token.json");
    // --json sends a result document to standard output. For this source it gives the ID as eight
    // hexadecimal digits and a sensor count of 3.
    const TokenctlRun saved = RunTokenctl({"backup", "--json", "0", backup});
    EXPECT_EQ(saved.status, 0) << saved.err;
    const nlohmann::json document = nlohmann::json::parse(saved.out);
    EXPECT_EQ(document["token"]["id"], "0x00000140");
    EXPECT_EQ(document["sensors"], 3);

    // --json is accepted after the positional arguments too. The fresh target gets all three
    // sensor files and has both boards 5 and 12 created.
    const TokenctlRun restored = RunTokenctl({"restore", backup, "1", "--json"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    const nlohmann::json result = nlohmann::json::parse(restored.out);
    EXPECT_EQ(result["restored"], true);
    EXPECT_EQ(result["sensorFilesWritten"], 3);
    EXPECT_EQ(result["boardsCreated"], 2);

    // The document itself on standard output, the result beside it on standard error.
    const TokenctlRun piped = RunTokenctl({"backup", "0", "-"});
    // With - as the path, the backup document itself is standard output, in format version 2. The
    // status line moves to standard error.
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(nlohmann::json::parse(piped.out)["version"], 2);
    EXPECT_NE(piped.err.find("saved to standard output"), std::string::npos) << piped.err;
}

TEST_F(CompanionTest, ErrorLinesSayWhatToDoNext) {
    rig::PluggedToken& token = plug(0, SourceState(0x00000150));
    plug(1, emulator::TokenState::factory(0x00000151));
    // Pointing pcsc-lite's socket variable at a path that does not exist makes the service
    // unreachable. This gives status 3 and a hint to start pcscd.
    const TokenctlRun noService =
        RunTokenctlWith({{"PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm"}}, {"show", "0"});
    EXPECT_EQ(noService.status, 3);
    EXPECT_NE(noService.err.find("the PC/SC service is not running (start pcscd)"),
              std::string::npos)
        << noService.err;

    // Token 1 is in factory state, so show fails with status 3 and says it was not formatted by
    // this program.
    const TokenctlRun foreign = RunTokenctl({"show", "1"});
    EXPECT_EQ(foreign.status, 3);
    EXPECT_NE(foreign.err.find("not formatted by this program"), std::string::npos) << foreign.err;

    // The token is pulled out at its twelfth command, which falls inside the backup. The error
    // must tell the user to reinsert it and run the command again.
    token.pullAtCommand(12);
    const TokenctlRun pulled = RunTokenctl({"backup", "0", file("cut.json")});
    EXPECT_EQ(pulled.status, 3);
    EXPECT_NE(pulled.err.find("token removed during the operation; insert it and run the "
                              "command again"),
              std::string::npos)
        << pulled.err;
}

}  // namespace
}  // namespace companiontest
