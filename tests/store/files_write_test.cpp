// Creating directories and replacing data files: the token's contents afterwards, the commands
// sent, the progress lines and the failures.

#include <gtest/gtest.h>

#include "tests/store/files_fixture.h"
#include "tests/support/token_rig.h"

namespace filestest {
namespace {

// The first call sends a select of the board, a second select and the create, and returns true
// with "Created". The second call finds the board with the select alone and returns false with
// "Directory exist".
TEST(MakeDirectory, TwiceCreatesOnceThenReportsItExists) {
    rig::PluggedToken plugged(kReader, emulator::TokenState::ready(0x0A0B0C0D));

    const auto first = runCaptured([] { return MakeDirectory(FilePath{kBoard}, kToken); });
    ASSERT_FALSE(first.error) << first.error->message;
    EXPECT_TRUE(*first.value);
    EXPECT_EQ(first.progress, Lines{"Created"});
    EXPECT_EQ(
        fileCommands(plugged.token().journal()),
        (Lines{"00 A4 08 04 02 05 00", "00 A4 00 04 02 00 3F", "00 E0 00 00 38 62 36 80 02 ..."}));

    plugged.token().clearJournal();
    const auto second = runCaptured([] { return MakeDirectory(FilePath{kBoard}, kToken); });
    ASSERT_FALSE(second.error) << second.error->message;
    EXPECT_FALSE(*second.value);
    EXPECT_EQ(second.progress, Lines{"Directory exist"});
    EXPECT_EQ(fileCommands(plugged.token().journal()), Lines{"00 A4 08 04 02 05 00"});

    const auto& token = plugged.token();
    // The new board follows the entry the ready state already held in the root, and it has no
    // entries of its own.
    EXPECT_EQ(token.listing({}), (std::vector<std::uint16_t>{0x0000, kBoard}));
    EXPECT_EQ(token.listing({kBoard}), std::vector<std::uint16_t>{});
    const emulator::TokenState state = token.state();
    // The created board carries the rules the fixture gives as boardRules.
    EXPECT_EQ(state.root->child(kBoard)->rules, boardRules());
}

TEST(MakeDirectory, InsideABoardAndWhereTheParentIsMissing) {
    rig::PluggedToken plugged(kReader, tokenWith({board(kBoard, {sensor(0x1001, record(1))})}));

    // A directory may be made inside a board, and it is listed after the sensor already there.
    const auto nested = runCaptured([] { return MakeDirectory(FilePath{kBoard, 0x0100}, kToken); });
    ASSERT_FALSE(nested.error) << nested.error->message;
    EXPECT_TRUE(*nested.value);
    EXPECT_EQ(plugged.token().listing({kBoard}), (std::vector<std::uint16_t>{0x1001, 0x0100}));

    // With the parent missing the call fails with code 13 and writes no progress, and 0x0009 is
    // not created along the way.
    const auto orphan = runCaptured([] { return MakeDirectory(FilePath{0x0009, 0x0100}, kToken); });
    ASSERT_TRUE(orphan.error);
    EXPECT_EQ(orphan.error->code, 13);
    EXPECT_TRUE(orphan.progress.empty());
    EXPECT_EQ(orphan.errors, Lines{errorLine("Ошибка токена: отсутствует рабочая директория")});
    EXPECT_FALSE(plugged.token().exists({0x0009}));
}

// The UPDATE BINARY commands the token received: offset and data.
struct Update {
    std::uint16_t offset;
    emulator::Bytes data;
    bool operator==(const Update&) const = default;
};

// Collects the UPDATE BINARY commands (instruction byte D6) from the journal. The offset is bytes
// 2 and 3 read high first, and the data runs from byte 5 to the end. An Lc byte of 0 stands for
// 256, so a full piece is "00 D6 00 00 00" followed by 256 bytes. A command whose size disagrees
// with Lc is flagged but still collected.
std::vector<Update> updates(const std::vector<emulator::JournalEntry>& journal) {
    std::vector<Update> found;
    for (const auto& entry : journal) {
        const auto& c = entry.command;
        if (c.size() < 5 || c[1] != 0xD6) continue;
        const std::size_t lc = c[4] == 0 ? 256 : c[4];
        EXPECT_EQ(c.size(), 5 + lc) << "UPDATE BINARY with a wrong Lc";
        found.push_back({static_cast<std::uint16_t>(c[2] << 8 | c[3]),
                         emulator::Bytes(c.begin() + 5, c.end())});
    }
    return found;
}

// gtest finds this PrintTo by argument-dependent lookup, so failed comparisons show each piece's
// offset and size instead of raw bytes.
void PrintTo(const Update& u, std::ostream* os) {
    *os << "{offset " << u.offset << ", " << u.data.size() << " bytes}";
}

// The caller keeps from + count within bytes.size(); nothing here checks it.
emulator::Bytes slice(const emulator::Bytes& bytes, std::size_t from, std::size_t count) {
    return emulator::Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

// Length 1000 splits into full pieces at 0, 256 and 512, then 1000 − 768 = 232 bytes at 768.
// Length 0 sends no update at all, yet the file is still created with no contents.
TEST(WriteDataFile, NewFileOfEveryLengthGoesInPiecesOfAtMost256Bytes) {
    struct Case {
        std::size_t length;
        std::vector<std::pair<std::size_t, std::size_t>> pieces;  // offset, length
    };
    const std::vector<Case> cases = {
        {340, {{0, 256}, {256, 84}}},
        {0, {}},
        {1, {{0, 1}}},
        {256, {{0, 256}}},
        {257, {{0, 256}, {256, 1}}},
        {1000, {{0, 256}, {256, 256}, {512, 256}, {768, 232}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        emulator::Bytes data(c.length);
        // 251 is prime and less than 256, so each piece starts at a different point of the
        // pattern. The piece at 256 begins with 256 % 251 = 5, so a piece written at the wrong
        // offset shows.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251);
        // A fresh token with an empty board per case, so 0x2003 is always a new file.
        rig::PluggedToken plugged(kReader, tokenWith({board(kBoard, {})}));

        const auto run = runCaptured([&] {
            return WriteDataFile(FilePath{kBoard, 0x2003}, data.data(), data.size(), kToken);
        });
        ASSERT_FALSE(run.error) << run.error->message;
        EXPECT_TRUE(*run.value);
        EXPECT_EQ(run.progress, (Lines{"File not located", "Folder selected", "Created"}));

        std::vector<Update> expected;
        for (const auto& [offset, length] : c.pieces) {
            expected.push_back({static_cast<std::uint16_t>(offset), slice(data, offset, length)});
        }
        EXPECT_EQ(updates(plugged.token().journal()), expected);
        EXPECT_EQ(plugged.token().fileContents({kBoard, 0x2003}), data);
        EXPECT_EQ(plugged.token().state().root->child(kBoard)->child(0x2003)->rules, sensorRules());
    }
}

// The file exists, so it is deleted first, then the board is selected, the file created and
// written. The second update starts at 0x100 with 0x54 = 84 bytes, making the new record 256 + 84
// = 340 bytes.
TEST(WriteDataFile, ExistingFileIsDeletedThenCreatedAgain) {
    const emulator::Bytes before = record(1);
    const emulator::Bytes after = record(2);
    rig::PluggedToken plugged(
        kReader, tokenWith({board(kBoard, {sensor(0x1001, before), sensor(0x2000, before)})}));

    const auto run = runCaptured([&] {
        return WriteDataFile(FilePath{kBoard, 0x1001}, after.data(), after.size(), kToken);
    });
    ASSERT_FALSE(run.error) << run.error->message;
    EXPECT_EQ(run.progress, (Lines{"File located", "File delated", "Folder selected", "Created"}));
    EXPECT_EQ(fileCommands(plugged.token().journal()),
              (Lines{"00 A4 08 04 04 05 00 01 10", "00 E4 00 00", "00 A4 08 04 02 05 00",
                     "00 E0 00 00 38 62 36 80 02 ...", "00 D6 00 00 00 02 09 10 17 ...",
                     "00 D6 01 00 54 02 09 10 17 ..."}));
    EXPECT_EQ(plugged.token().fileContents({kBoard, 0x1001}), after);
    EXPECT_EQ(plugged.token().fileContents({kBoard, 0x2000}), before);
    // The replaced file is created anew, so it now comes last in the board.
    EXPECT_EQ(plugged.token().listing({kBoard}), (std::vector<std::uint16_t>{0x2000, 0x1001}));
}

TEST(WriteDataFile, FailuresAndWhatTheyLeave) {
    struct Case {
        const char* what;
        emulator::TokenState state;
        FilePath path;
        int code;
        const char* message;
        Lines progress;
        // Whether the old contents are gone (the file was deleted before the failure).
        bool oldFileGone;
    };
    const emulator::Bytes old = record(5);
    emulator::TokenState full =
        tokenWith({board(kBoard, {sensor(0x1001, old), sensor(0x1002, old)})});
    // The delete still runs before the creation fails, so this case expects the old file gone and
    // the progress to include "File delated".
    full.capacity = full.usedMemory() - 100;  // the old file's room is not enough for a new one
    const std::vector<Case> cases = {
        {"board missing", tokenWith({}), FilePath{0x0009, 0x1001}, 13,
         "Ошибка токена: отсутствует рабочая директория", Lines{"File not located"}, false},
        {"a directory with contents at the path",
         tokenWith({board(kBoard, {board(0x1001, {sensor(0x2000, old)})})}),
         FilePath{kBoard, 0x1001}, 12, "Ошибка токена: ошибка удаления файла",
         Lines{"File located"}, false},
        {"no room for the new file", full, FilePath{kBoard, 0x1001}, 14,
         "Ошибка токена: ошибка создания файла",
         Lines{"File located", "File delated", "Folder selected"}, true},
    };
    const emulator::Bytes data = record(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken plugged(kReader, c.state);
        const auto run =
            runCaptured([&] { return WriteDataFile(c.path, data.data(), data.size(), kToken); });
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->code, c.code);
        EXPECT_EQ(run.error->message, c.message);
        EXPECT_EQ(run.progress, c.progress);
        EXPECT_EQ(run.errors, Lines{errorLine(c.message)});
        const emulator::TokenState now = plugged.token().state();
        // Failures that come before any deletion leave the whole tree equal to the start state.
        if (c.oldFileGone) {
            EXPECT_FALSE(plugged.token().exists(c.path.ids()));
        } else {
            EXPECT_EQ(now.root, c.state.root);
        }
        // The session was closed: logout is the last command.
        EXPECT_EQ(hex(plugged.token().journal().back().command), "80 40 00 00");
    }
}

}  // namespace
}  // namespace filestest
