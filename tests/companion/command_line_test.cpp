// Wrong command lines and --help through the real program; none of these reaches PC/SC.

#include <gtest/gtest.h>

#include "tests/companion/tokenctl_process.h"

namespace companiontest {
namespace {

TEST(CommandLine, WrongCommandLinesGiveStatus2AndAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"show"},
        {"show", "x"},
        {"show", "0", "--sensor", "2000"},  // needs --board
        {"show", "0", "--board", "0"},
        {"export-ini", "0", "5", "12345", "f.ini"},
        {"import-ini", "f.ini", "0", "5", "2010"},  // not a sensor ID a board can hold
        {"backup", "70000", "f.json"},
        {"clone", "0"},
        {"clone", "1", "2", "1"},  // the source among the destinations
        {"clone", "0", "2", "2"},
        {"backup", "0x1234", "f.json"},  // an ID has eight hexadecimal digits
        {"restore", "--replace", "f.json"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string line;
        for (const std::string& word : arguments) line += word + " ";
        SCOPED_TRACE(line);
        const TokenctlRun run = RunTokenctl(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
}

TEST(CommandLine, UnknownSubcommandVersionAndOptionsAfterTheSubcommand) {
    const TokenctlRun unknown = RunTokenctl({"-v", "frobnicate", "0"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err,
              "zkv-tokenctl: unknown subcommand: frobnicate ('zkv-tokenctl --help' "
              "lists them)\n");

    const TokenctlRun version = RunTokenctl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zkv-tokenctl 1.", 0), 0u) << version.out;

    // --verbose after the subcommand is the program's option; the clone is refused for its
    // tokens, not for the option.
    const TokenctlRun late = RunTokenctl({"clone", "1", "2", "1", "--verbose"});
    EXPECT_EQ(late.status, 2);
    EXPECT_NE(late.err.find("token 1 is the source of the clone"), std::string::npos) << late.err;
}

TEST(CommandLine, EverySubcommandHasHelp) {
    for (const char* command :
         {"list", "show", "backup", "restore", "clone", "diff", "export-ini", "import-ini"}) {
        SCOPED_TRACE(command);
        const TokenctlRun run = RunTokenctl({command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage"), std::string::npos) << run.out;
    }
    const TokenctlRun run = RunTokenctl({"--help"});
    EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace companiontest
