// Nothing lost, nothing mixed: a restore holds the token for its whole length, sensor files
// keep their sizes, a backup that does not fit is refused before the first write, only
// directories are boards, a token without a name stays without one.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "store/text_codec.h"
#include "tests/companion/companion_fixture.h"

namespace companiontest {
namespace {

// Checks that restore, backup and diff lose nothing and mix nothing. The tests cover two restores
// racing onto one token, sensor files of 400, 100 and 0 bytes, a backup refused for lack of space,
// a data file in the root, a token without a name, and a name file left as zero bytes. Each test
// plugs virtual tokens, runs the real program and inspects the stored files, journals and backup
// JSON. fileOfSize fills size bytes where byte i is seed + 3 * i wrapped to 8 bits, and readJson
// parses a whole file as one JSON document.
emulator::Bytes fileOfSize(std::size_t size, std::uint8_t seed) {
    emulator::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 3 * i);
    return bytes;
}

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

// Two restores of different backups race onto one slow token. Each must succeed or be refused as
// in use, at least one must succeed, and the token must end holding exactly one whole backup.
TEST_F(CompanionTest, TwoRestoresAtOnceEachEndWholeOrOneIsRefused) {
    plug(0, SourceState(0x000000C0));
    plug(1,
         emulator::TokenState::ready(0x000000C1, "B", {{9, {{0x2001, BytesOf(SampleRecord(7))}}}}));
    rig::PluggedToken& target = plug(2, FreshState(0x000000C2));
    const std::string a = file("a.json");
    const std::string b = file("b.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", a}).status, 0);
    ASSERT_EQ(RunTokenctl({"backup", "1", b}).status, 0);
    // A token a few milliseconds per command slow, so that the two runs overlap.
    target.setCommandDelay(2);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TokenctlRun first;
        TokenctlRun second;
        // The second restore runs on another thread while this thread runs the first, so the two
        // overlap on token 2.
        std::thread other([&] { second = RunTokenctl({"restore", "--replace", "--yes", b, "2"}); });
        first = RunTokenctl({"restore", "--replace", "--yes", a, "2"});
        other.join();
        for (const TokenctlRun* run : {&first, &second}) {
            EXPECT_TRUE(run->status == 0 || run->status == 3) << run->err;
            if (run->status == 3) {
                EXPECT_NE(run->err.find("in use by another program"), std::string::npos)
                    << run->err;
            }
        }
        EXPECT_TRUE(first.status == 0 || second.status == 0);
        // Whatever ran last left its backup whole.
        const bool holdsA = RunTokenctl({"diff", "2", a}).status == 0;
        const bool holdsB = RunTokenctl({"diff", "2", b}).status == 0;
        EXPECT_TRUE(holdsA != holdsB);
    }
}

TEST_F(CompanionTest, SensorFilesOfAnySizeComeBackWithTheirSize) {
    int reader = 0;
    // Each size uses three readers: a source holding a file of that size, a fresh target, and a
    // token with a 340-byte file at the same sensor.
    for (std::size_t size : {std::size_t{400}, std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE(size);
        const emulator::Bytes odd = fileOfSize(size, 9);
        // IDs stay distinct across sizes: 400 gives 0x260 to 0x262, 100 gives 0x134 to 0x136, and
        // 0 gives 0xD0 to 0xD2.
        const std::uint32_t id = 0x000000D0 + static_cast<std::uint32_t>(size);
        rig::PluggedToken& source =
            plug(reader, emulator::TokenState::ready(id, "", {{kBoard, {{0x2001, odd}}}}));
        rig::PluggedToken& fresh = plug(reader + 1, FreshState(id + 1));
        plug(reader + 2,
             emulator::TokenState::ready(id + 2, "", {{kBoard, {{0x2001, fileOfSize(340, 9)}}}}));
        const std::string number = std::to_string(reader);
        const std::string freshNumber = std::to_string(reader + 1);
        const std::string recordSized = std::to_string(reader + 2);
        reader += 3;
        const std::string backup = file("size" + std::to_string(size) + ".json");
        ASSERT_EQ(RunTokenctl({"backup", number, backup}).status, 0);
        // The backup records the file's own byte size, 0 included.
        EXPECT_EQ(readJson(backup)["boards"][0]["sensors"][0]["size"], size);

        // Onto itself: nothing to do, nothing cut.
        source.token().clearJournal();
        const TokenctlRun self = RunTokenctl({"restore", backup, number});
        EXPECT_EQ(self.status, 0) << self.err;
        EXPECT_EQ(source.token().fileContents({kBoard, 0x2001}), odd);
        EXPECT_FALSE(AnyChangingCommand(source.token().journal()));

        const TokenctlRun other = RunTokenctl({"restore", backup, freshNumber});
        EXPECT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(fresh.token().fileContents({kBoard, 0x2001}), odd);
        EXPECT_EQ(RunTokenctl({"diff", freshNumber, backup}).status, 0);

        // A size mismatch is reported as a difference of its own, as token size -> backup size.
        const TokenctlRun differs = RunTokenctl({"diff", recordSized, backup});
        EXPECT_EQ(differs.status, 1);
        EXPECT_NE(differs.out.find("board 5, sensor 0x2001: file size 340 -> " +
                                   std::to_string(size) + " bytes"),
                  std::string::npos)
            << differs.out;
    }
}

TEST_F(CompanionTest, BackupThatDoesNotFitIsRefusedBeforeTheFirstWrite) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::map<std::uint16_t, std::map<std::uint16_t, emulator::Bytes>> onToken;
    };
    // The second case puts a 40-byte file on board 7 for --replace to delete. The space this frees
    // still leaves the backup short.
    const Case cases[] = {
        {"an empty token", {}, {}},
        {"with --replace, what is deleted not enough",
         {"--replace", "--yes"},
         {{7, {{0x2001, fileOfSize(40, 1)}}}}},
    };
    plug(0, SourceState(0x000000E0));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    int reader = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator::TokenState state = emulator::TokenState::ready(
            0x000000E0 + static_cast<std::uint32_t>(reader), "", c.onToken);
        // Room for two of the backup's three sensor files and its boards, not for the third.
        state.capacity = state.usedMemory() + 2 * 64 + 2 * (32 + 340) + 100;
        rig::PluggedToken& target = plug(reader, state);
        const auto before = contents(target);
        // reader++ gives each case its own reader, starting at 1.
        std::vector<std::string> arguments{"restore", backup, std::to_string(reader++)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const TokenctlRun run = RunTokenctl(arguments);
        // Status 7, with the needed and the free bytes named, and not one changing command may
        // have reached the target.
        EXPECT_EQ(run.status, 7) << run.err;
        EXPECT_NE(run.err.find("does not fit: it needs"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("bytes free"), std::string::npos) << run.err;
        EXPECT_EQ(contents(target), before);
        EXPECT_FALSE(AnyChangingCommand(target.token().journal()));
    }
}

TEST_F(CompanionTest, ADataFileInTheRootIsNoBoardAndIsLeftAlone) {
    // Adds a data file, 0x0777, directly in the root beside the boards.
    emulator::TokenState state = SourceState(0x000000F0);
    const emulator::Bytes rootFile = fileOfSize(20, 4);
    state.root->children.push_back(emulator::Node::makeDataFile(0x0777, {}, rootFile));
    rig::PluggedToken& token = plug(0, state);

    const TokenctlRun shown = RunTokenctl({"show", "0"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    // show lists it as an entry left alone. It must not be printed as a board, since 0x0777 is
    // 1911 in decimal.
    EXPECT_NE(shown.out.find("other entries in the root (not boards, left alone): 0000 0777"),
              std::string::npos)
        << shown.out;
    EXPECT_EQ(shown.out.find("board 1911"), std::string::npos) << shown.out;

    const std::string backup = file("token.json");
    const TokenctlRun saved = RunTokenctl({"backup", "0", backup});
    EXPECT_EQ(saved.status, 0) << saved.err;
    // Only boards 5 and 12 go into the backup, and diff still finds the token equal to it.
    EXPECT_EQ(readJson(backup)["boards"].size(), 2u);
    EXPECT_EQ(RunTokenctl({"diff", "0", backup}).status, 0);

    plug(1, FreshState(0x000000F1));
    // A fresh token's backup has no boards, so restoring it with --replace removes every board
    // from token 0. The root data file must still survive.
    ASSERT_EQ(RunTokenctl({"backup", "1", file("empty.json")}).status, 0);
    const TokenctlRun replaced =
        RunTokenctl({"restore", "--replace", "--yes", file("empty.json"), "0"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(token.token().fileContents({0x0777}), rootFile);
    EXPECT_FALSE(token.token().exists({kBoard}));
}

TEST_F(CompanionTest, ATokenWithoutANameStaysWithoutOne) {
    plug(0, FreshState(0x00000100));
    rig::PluggedToken& target = plug(1, FreshState(0x00000101));
    // Token 2 carries the literal name "<Unnamed>".
    plug(2, emulator::TokenState::ready(0x00000102, "<Unnamed>"));
    const std::string backup = file("unnamed.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    // A token without a name is saved with a null name.
    EXPECT_TRUE(readJson(backup)["name"].is_null());

    ASSERT_EQ(RunTokenctl({"restore", backup, "1"}).status, 0);
    // Restoring that backup creates no name file at 0000/0000/1000.
    EXPECT_FALSE(target.token().exists({0x0000, 0x0000, 0x1000}));

    const TokenctlRun diff = RunTokenctl({"diff", "1", "2"});
    EXPECT_EQ(diff.status, 1);
    // The literal "<Unnamed>" is a real name and differs from having none.
    EXPECT_EQ(diff.out, "name: no name -> \"<Unnamed>\"\n");

    // A first-version backup of an unnamed token held the list's placeholder: no name either.
    nlohmann::json old = readJson(backup);
    old["version"] = 1;
    old["name"] = "<Unnamed>";
    const std::string oldBackup = file("old.json");
    std::ofstream(oldBackup) << old.dump();
    // Read as a first-version backup, the placeholder counts as no name, so diff finds token 1
    // identical.
    EXPECT_EQ(RunTokenctl({"diff", "1", oldBackup}).status, 0);
}

TEST_F(CompanionTest, RestoreRewritesANameFileCutOffBeforeItsHeader) {
    plug(0, SourceState(0x00000110));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    // A name write pulled out after the file was created: the file is all zero bytes.
    emulator::TokenState state = emulator::TokenState::ready(0x00000111, "1234567");
    // Overwrites the name file that ready() built, so only its contents are broken.
    emulator::findNode(*state.root, {0x0000, 0x0000, 0x1000})->data = emulator::Bytes(12, 0);
    rig::PluggedToken& target = plug(1, state);

    const TokenctlRun run = RunTokenctl({"restore", backup, "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The restore must rewrite the name file in full, holding the source name encoded as CP1251.
    EXPECT_EQ(target.token().fileContents({0x0000, 0x0000, 0x1000}),
              emulator::nameFileContents(*Utf8ToCp1251(kSourceName)));
}

}  // namespace
}  // namespace companiontest
