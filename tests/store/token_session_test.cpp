// Several operations inside one session on one token: one lock, one login and one logout for
// all of them, the ID checked first, and the whole token read in one walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "emulator/cp1251.h"
#include "store/administration.h"
#include "store/session_files.h"
#include "store/whole_token.h"
#include "tests/store/files_fixture.h"
#include "tests/support/token_rig.h"

namespace filestest {
namespace {

// The ID the sessions expect, plugged into the tokens that namedToken builds.
constexpr std::uint32_t kId = 0x0A0B0C0D;

// Counts commands by CLA and INS: (0x00, 0x20) counts logins and (0x80, 0x40) counts logouts.
std::size_t countCommands(const std::vector<emulator::JournalEntry>& journal, std::uint8_t cla,
                          std::uint8_t ins) {
    return static_cast<std::size_t>(
        std::count_if(journal.begin(), journal.end(), [&](const emulator::JournalEntry& entry) {
            return entry.command.size() >= 2 && entry.command[0] == cla && entry.command[1] == ins;
        }));
}

// Content that differs per file: byte i is seed + 7i modulo 256, so seed 1 gives 1, 8, 15 and so
// on.
emulator::Bytes bytesOfSize(std::size_t size, std::uint8_t seed) {
    emulator::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// An empty name keeps tokenWith's tree with only the ID set. Otherwise a ready token with that
// name takes over this test's root entries.
emulator::TokenState namedToken(const std::string& name, std::vector<emulator::Node> root) {
    emulator::TokenState state = tokenWith(std::move(root));
    state.id = kId;
    if (!name.empty()) {
        emulator::TokenState named = emulator::TokenState::ready(kId, name);
        // The named token's file system with this test's entries added to its root.
        for (emulator::Node& entry : state.root->children) {
            // The entry with ID 0x0000 from tokenWith is left out, so the root holds only the
            // named token's own 0x0000 entry.
            if (entry.id != 0x0000) named.root->children.push_back(std::move(entry));
        }
        return named;
    }
    return state;
}

// Root entries that are not boards (0x0000, 0x0777, 0xFFFE) end up in otherRootEntries. Inside a
// board, files keep the token's order, so 0x2001 comes before 0x1001.
TEST(TokenSession, ReadsTheWholeTokenInOneSessionAndOneWalk) {
    const emulator::Bytes longFile = bytesOfSize(400, 1);
    const emulator::Bytes shortFile = bytesOfSize(100, 2);
    emulator::Node tables = sensor(0xFFFE, bytesOfSize(128, 3));
    emulator::Node rootFile = sensor(0x0777, bytesOfSize(10, 4));
    rig::PluggedToken plugged(
        kReader, namedToken(*emulator::utf8ToCp1251("Склад"),
                            {board(kBoard, {sensor(0x2001, longFile), sensor(0x1001, shortFile),
                                            board(0x0100, {})}),
                             rootFile, board(7, {}), tables}));
    // Cleared so the counts below cover only this session.
    plugged.token().clearJournal();

    TokenSession session(kToken, kId);
    const WholeToken token = ReadWholeToken(session);
    EXPECT_EQ(token.id, kId);
    EXPECT_EQ(token.name, "Склад");
    EXPECT_EQ(token.freeMemory, plugged.token().freeMemory());
    EXPECT_TRUE(token.moistureTables);
    ASSERT_EQ(token.boards.size(), 2u);
    EXPECT_EQ(token.boards[0].number, kBoard);
    ASSERT_EQ(token.boards[0].files.size(), 2u);
    EXPECT_EQ(token.boards[0].files[0].id, 0x2001);
    EXPECT_EQ(token.boards[0].files[0].bytes, longFile);
    EXPECT_EQ(token.boards[0].files[1].bytes, shortFile);
    EXPECT_EQ(token.boards[0].directories, std::vector<FileId>{0x0100});
    EXPECT_EQ(token.boards[1].number, 7);
    EXPECT_TRUE(token.boards[1].files.empty());
    EXPECT_EQ(token.otherRootEntries, (std::vector<FileId>{0x0000, 0x0777, 0xFFFE}));

    const auto journal = plugged.token().journal();
    EXPECT_EQ(countCommands(journal, 0x00, 0x20), 1u) << "one login";
    // The session is still open; its closing logout comes only when it is destroyed.
    EXPECT_EQ(countCommands(journal, 0x80, 0x40), 1u) << "one logout so far";
}

// A token with no stored name gives no name, while a stored "<Unnamed>" is returned as a real
// name.
TEST(TokenSession, TellsNoNameFromANameThatReadsLikeThePlaceholder) {
    const struct {
        std::string name;
        std::optional<std::string> expected;
    } cases[] = {{"", std::nullopt}, {"<Unnamed>", "<Unnamed>"}};
    for (const auto& c : cases) {
        rig::PluggedToken plugged(kReader, namedToken(c.name, {}));
        // Without an expected ID, the session opens on whatever token it finds.
        TokenSession session(kToken, std::nullopt);
        EXPECT_EQ(ReadWholeToken(session).name, c.expected) << c.name;
    }
}

TEST(TokenSession, RefusesAnotherTokenBeforeAnyLogin) {
    rig::PluggedToken plugged(kReader, namedToken("", {}));
    plugged.token().clearJournal();
    try {
        TokenSession session(kToken, kId + 1);
        FAIL() << "opened on a token with another ID";
    } catch (const rtError& e) {
        EXPECT_EQ(e.code, 21);
    }
    // No VERIFY was sent, so the ID check comes before the login.
    EXPECT_EQ(countCommands(plugged.token().journal(), 0x00, 0x20), 0u);
}

// While the session lives, another thread's operation on the same token fails with 17, the
// lock-timeout code.
TEST(TokenSession, HoldsTheTokenForItsWholeLength) {
    rig::PluggedToken plugged(kReader, namedToken("", {}));
    TokenSession session(kToken, kId);
    std::optional<std::int16_t> otherCode;
    std::thread other([&] {
        try {
            ListDirectory(FilePath{}, kToken);
        } catch (const rtError& e) {
            otherCode = e.code;
        }
    });
    other.join();
    EXPECT_EQ(otherCode, 17);
}

TEST(TokenSession, WritesInTheDirectoryItIsIn) {
    rig::PluggedToken plugged(kReader,
                              namedToken("", {board(kBoard, {sensor(0x2001, record(1))})}));
    const emulator::Bytes newFile = bytesOfSize(400, 5);
    const emulator::Bytes replacement = bytesOfSize(100, 6);
    plugged.token().clearJournal();
    {
        TokenSession session(kToken, kId);
        CreateDirectory(FilePath{9}, session);
        EXPECT_EQ(CreateDataFile(FilePath{9, 0x2000}, newFile, session), newFile);
        EXPECT_EQ(ReplaceDataFile(FilePath{kBoard, 0x2001}, replacement, session), replacement);
        EXPECT_EQ(ReadWholeDataFile(FilePath{kBoard, 0x2001}, session), replacement);
        EXPECT_TRUE(DeleteEntry(FilePath{kBoard, 0x2001}, session));
        // The second delete finds nothing and returns false without raising an error.
        EXPECT_FALSE(DeleteEntry(FilePath{kBoard, 0x2001}, session));
        EXPECT_TRUE(DeleteEntry(FilePath{kBoard}, session));
        WriteTokenName("Новый", session);
        EXPECT_EQ(ReadStoredTokenName(session), "Новый");
    }
    EXPECT_EQ(plugged.token().fileContents({9, 0x2000}), newFile);
    EXPECT_FALSE(plugged.token().exists({kBoard}));
    const auto journal = plugged.token().journal();
    EXPECT_EQ(countCommands(journal, 0x00, 0x20), 1u);
    // Two logouts: one when the session opens and one when it is destroyed at the end of the block
    // above.
    EXPECT_EQ(countCommands(journal, 0x80, 0x40), 2u);
    // The ID first; the new board: one CREATE in the root; its file: CREATE, two writes and
    // two reads, nothing selected in between.
    const Lines commands = fileCommands(journal);
    // Guards the indexing below; the commands go on past these eight.
    ASSERT_GE(commands.size(), 8u);
    const Lines expectedStart = {"00 CA 01 81 04", "00 A4 00 04 02 00 3F", "00 E0 00 00 38",
                                 "00 E0 00 00 38", "00 D6 00 00 00",       "00 D6 01 00 90",
                                 "00 B0 00 00 00", "00 B0 01 00 90"};
    for (std::size_t i = 0; i < expectedStart.size(); ++i) {
        // Only the prefix is compared, because commands after their header carry data that the
        // list leaves out.
        EXPECT_EQ(commands[i].substr(0, expectedStart[i].size()), expectedStart[i]) << i;
    }
}

}  // namespace
}  // namespace filestest
