// clone through the real program, checked on the virtual tokens' stored state.

#include "tests/companion/companion_fixture.h"

namespace companiontest {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(CompanionTest, CloneOntoThreeTokensGivesEachTheSourceContents) {
    rig::PluggedToken& source = plug(0, SourceState(0x00000050));
    std::vector<rig::PluggedToken*> targets;
    for (int reader = 1; reader <= 3; ++reader) {
        targets.push_back(&plug(reader, FreshState(0x00000050 + reader)));
    }
    const TokenctlRun run = RunTokenctl({"clone", "0", "1", "2", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        EXPECT_TRUE(contains(lines[k], "token " + std::to_string(k + 1))) << lines[k];
        EXPECT_TRUE(contains(lines[k], "restored: sensor files: 3 written")) << lines[k];
        EXPECT_EQ(contents(*targets[k]), contents(source)) << "token " << k + 1;
    }
    EXPECT_FALSE(AnyChangingCommand(source.token().journal()));
}

// Progress ("token k of n, sensor j of m") only on a terminal; every other run of these tests
// checks that nothing but the results is written elsewhere.
TEST_F(CompanionTest, CloneShowsItsProgressOnATerminal) {
    plug(0, SourceState(0x00000058));
    plug(1, FreshState(0x00000059));
    plug(2, FreshState(0x0000005A));
    const TokenctlRun run = RunTokenctlOnTerminal({"clone", "0", "1", "2"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "token 1 of 2, sensor 3 of 3")) << run.out;
    EXPECT_TRUE(contains(run.out, "token 2 of 2, sensor 1 of 3")) << run.out;
    EXPECT_TRUE(contains(run.out, "token 2 (ID 0x0000005A): restored")) << run.out;
}

// The middle token is pulled out: it fails with one line, the tokens before and after it (now
// at other numbers) are still cloned, nothing lands elsewhere, and a second run completes it.
TEST_F(CompanionTest, TokenPulledOutMidCloneFailsAloneAndASecondRunCompletes) {
    rig::PluggedToken& source = plug(0, SourceState(0x00000060));
    rig::PluggedToken& first = plug(1, FreshState(0x00000061));
    rig::PluggedToken& pulled = plug(2, FreshState(0x00000062));
    rig::PluggedToken& last = plug(3, FreshState(0x00000063));
    // How many commands one token's clone takes, measured on the first token.
    ASSERT_EQ(RunTokenctl({"clone", "0", "1"}).status, 0);
    const int commands = static_cast<int>(first.token().journal().size());

    pulled.pullAtCommand(commands / 2);
    const TokenctlRun cut = RunTokenctl({"clone", "0", "1", "2", "3"});
    EXPECT_EQ(cut.status, 3);
    const std::vector<std::string> lines = Lines(cut.out);
    ASSERT_EQ(lines.size(), 3u) << cut.out;
    EXPECT_TRUE(contains(lines[0], "3 already right")) << lines[0];
    EXPECT_TRUE(contains(lines[1], "0x00000062") && contains(lines[1], "FAILED")) << lines[1];
    EXPECT_TRUE(contains(lines[2], "0x00000063") && contains(lines[2], "restored")) << lines[2];
    ASSERT_EQ(Lines(cut.err).size(), 1u) << cut.err;
    EXPECT_TRUE(contains(cut.err, "0x00000062")) << cut.err;
    EXPECT_EQ(contents(first), contents(source));
    EXPECT_EQ(contents(last), contents(source));
    EXPECT_NE(contents(pulled), contents(source));
    EXPECT_FALSE(AnyChangingCommand(source.token().journal()));

    rig::waitForCard(pulled.reader(), false);
    pulled.insert();
    const TokenctlRun second = RunTokenctl({"clone", "0", "1", "2", "3"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(contents(pulled), contents(source));
}

}  // namespace
}  // namespace companiontest
