// backup and restore through the real program, checked on the virtual tokens' stored state.

#include <fstream>
#include <memory>
#include <sstream>

#include "tests/companion/companion_fixture.h"

namespace companiontest {
namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

TEST_F(CompanionTest, BackupThenRestoreOntoAFreshTokenGivesTheSameContents) {
    rig::PluggedToken& source = plug(0, SourceState(0x00000010));
    rig::PluggedToken& fresh = plug(1, FreshState(0x00000011));
    const std::string backup = file("token.json");

    const TokenctlRun saved = RunTokenctl({"backup", "0", backup});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(Lines(saved.out).size(), 1u) << saved.out;
    EXPECT_EQ(saved.err, "");
    EXPECT_FALSE(AnyChangingCommand(source.token().journal()));

    const TokenctlRun restored = RunTokenctl({"restore", backup, "1"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(Lines(restored.out).size(), 1u) << restored.out;
    EXPECT_EQ(restored.err, "");
    EXPECT_EQ(contents(fresh), contents(source));

    // A backup is never replaced unasked.
    const TokenctlRun again = RunTokenctl({"backup", "0", backup});
    EXPECT_EQ(again.status, 6);
    EXPECT_EQ(RunTokenctl({"backup", "--force", "0", backup}).status, 0);
}

// What the target token holds besides the backup's contents.
struct ForeignCase {
    const char* name;
    std::map<std::uint16_t, std::map<std::uint16_t, emulator::Bytes>> boards;
    const char* named;  // what the refusal must name
};

TEST_F(CompanionTest, ForeignContentsAreRefusedUnchangedAndDeletedOnlyWithReplace) {
    rig::PluggedToken& source = plug(0, SourceState(0x00000020));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    const emulator::Bytes record = BytesOf(SampleRecord(9));
    const ForeignCase cases[] = {
        {"a board the backup lacks", {{7, {{0x2001, record}}}}, "board 7 with its 1 sensor"},
        {"a sensor the backup lacks on one of its boards",
         {{kBoard, {{0x2005, record}}}},
         "board 5, sensor 0x2005"},
    };
    int reader = 1;
    for (const ForeignCase& foreign : cases) {
        SCOPED_TRACE(foreign.name);
        rig::PluggedToken& target =
            plug(reader, emulator::TokenState::ready(0x00000021 + reader, "", foreign.boards));
        const std::optional<emulator::Node> before = contents(target);
        const std::string number = std::to_string(reader++);

        const TokenctlRun refused = RunTokenctl({"restore", backup, number});
        EXPECT_EQ(refused.status, 6);
        ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
        EXPECT_NE(refused.err.find(foreign.named), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--replace"), std::string::npos) << refused.err;
        EXPECT_EQ(contents(target), before);
        EXPECT_FALSE(AnyChangingCommand(target.token().journal()));

        // Without a terminal to ask, deleting needs --yes.
        const TokenctlRun unasked = RunTokenctl({"restore", "--replace", backup, number});
        EXPECT_EQ(unasked.status, 2);
        EXPECT_NE(unasked.err.find("--yes"), std::string::npos) << unasked.err;
        EXPECT_NE(unasked.err.find(foreign.named), std::string::npos) << unasked.err;
        EXPECT_EQ(contents(target), before);

        const TokenctlRun replaced = RunTokenctl({"restore", backup, number, "--replace", "--yes"});
        EXPECT_EQ(replaced.status, 0) << replaced.err;
        EXPECT_EQ(contents(target), contents(source));
    }
}

// A sensor file that starts with its record but is longer (written by other means) reads as the
// same record, yet is not what the backup holds: it is written again.
TEST_F(CompanionTest, RestoreLeavesEverySensorFileExactlyOneRecordLong) {
    rig::PluggedToken& source = plug(0, SourceState(0x00000028));
    emulator::Bytes longer = BytesOf(SampleRecord(1));
    longer.resize(400, 0x55);
    rig::PluggedToken& target =
        plug(1, emulator::TokenState::ready(0x00000029, "", {{kBoard, {{0x1001, longer}}}}));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    const TokenctlRun run = RunTokenctl({"restore", backup, "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(contents(target), contents(source));
}

// A damaged or cut short backup is refused before any command reaches a token. (The checks
// themselves are tested case by case without tokens.)
TEST_F(CompanionTest, DamagedBackupIsRefusedBeforeAnyTokenCommand) {
    plug(0, SourceState(0x00000030));
    rig::PluggedToken& target = plug(1, FreshState(0x00000031));
    const std::string good = file("good.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", good}).status, 0);
    const std::string text = readText(good);
    const std::size_t bits = text.find("\"3DCCCCCD\"");  // word 29, 0.1
    ASSERT_NE(bits, std::string::npos);
    std::string changedBits = text;
    changedBits.replace(bits, 10, "\"3DCCCCCE\"");

    const std::pair<const char*, std::string> damaged[] = {
        {"cut short", text.substr(0, text.size() / 2)},
        {"disagrees", changedBits},
    };
    for (const auto& [complaint, contentsText] : damaged) {
        SCOPED_TRACE(complaint);
        const std::string path = file("damaged.json");
        writeText(path, contentsText);
        target.token().clearJournal();
        const TokenctlRun run = RunTokenctl({"restore", path, "1"});
        EXPECT_EQ(run.status, 5);
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(complaint), std::string::npos) << run.err;
        EXPECT_TRUE(target.token().journal().empty());
    }
}

TEST_F(CompanionTest, TokenPulledOutMidRestoreFailsClearlyAndASecondRunCompletes) {
    rig::PluggedToken& source = plug(0, SourceState(0x00000040));
    rig::PluggedToken& target = plug(1, FreshState(0x00000041));
    // Takes number 1 once the target is out: it must receive nothing that changes it.
    rig::PluggedToken& bystander = plug(2, FreshState(0x00000042));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    // How many commands a whole restore takes, measured on the bystander.
    bystander.token().clearJournal();
    ASSERT_EQ(RunTokenctl({"restore", backup, "2"}).status, 0);
    const int commands = static_cast<int>(bystander.token().journal().size());
    const std::optional<emulator::Node> bystanderContents = contents(bystander);
    bystander.token().clearJournal();

    target.pullAtCommand(commands / 2);
    const TokenctlRun cut = RunTokenctl({"restore", backup, "1"});
    EXPECT_EQ(cut.status, 3);
    ASSERT_EQ(Lines(cut.err).size(), 1u) << cut.err;
    EXPECT_NE(cut.err.find("0x00000041"), std::string::npos) << cut.err;
    EXPECT_NE(contents(target), contents(source));
    EXPECT_FALSE(AnyChangingCommand(bystander.token().journal()));
    EXPECT_EQ(contents(bystander), bystanderContents);

    rig::waitForCard(target.reader(), false);
    target.insert();
    const TokenctlRun second = RunTokenctl({"restore", backup, "1"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(contents(target), contents(source));
}

// Sensor files read back wrong (the token alters the second piece of every sensor file it reads
// back): a record is written once more, and reported when it still reads back wrong.
TEST_F(CompanionTest, RecordReadBackWrongIsWrittenOnceMoreThenReported) {
    struct Case {
        const char* name;
        int wrongReads;  // how many read-backs come back altered
        int status;
        std::size_t recordWrites;
        std::size_t reported;
    };
    const Case cases[] = {
        {"once", 1, 0, 4, 0},
        {"always", 1000, 4, 6, 3},
    };
    plug(0, SourceState(0x000000B0));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    int reader = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig::PluggedToken& target = plug(reader, FreshState(0x000000B0 + reader));
        auto wrongReads = std::make_shared<int>(c.wrongReads);
        target.token().rewriteAnswers(
            [wrongReads](const emulator::Bytes& command,
                         const emulator::Bytes& answer) -> std::optional<emulator::Bytes> {
                constexpr std::size_t kSecondPiece = 340 - 256 + 2;  // data and status word
                if (command[1] != 0xB0 || answer.size() != kSecondPiece || *wrongReads == 0) {
                    return std::nullopt;
                }
                --*wrongReads;
                emulator::Bytes altered = answer;
                altered[0] ^= 0x01;
                return altered;
            });
        const TokenctlRun run = RunTokenctl({"restore", backup, std::to_string(reader++)});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(Lines(run.err).size(), c.reported) << run.err;
        if (c.reported > 0) {
            EXPECT_NE(run.err.find("also after writing it again"), std::string::npos) << run.err;
        }
        std::size_t recordWrites = 0;  // a record's first piece: 256 bytes at offset 0
        for (const emulator::JournalEntry& entry : target.token().journal()) {
            const emulator::Bytes& command = entry.command;
            if (command[1] == 0xD6 && command[2] == 0 && command[3] == 0 && command[4] == 0) {
                ++recordWrites;
            }
        }
        EXPECT_EQ(recordWrites, c.recordWrites);
    }
}

}  // namespace
}  // namespace companiontest
