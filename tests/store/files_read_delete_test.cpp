// Reading data files and deleting files and directories.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/store/files_fixture.h"
#include "tests/support/token_rig.h"

namespace filestest {
namespace {

// Filler for buffer bytes a read must not touch; any byte past the returned count that differs
// from it shows the read wrote too far.
constexpr std::uint8_t kUntouched = 0xEE;
// 20480 bytes, more than any capacity in the cases, so the slots between the capacity and the
// buffer's end can be checked as untouched too.
constexpr std::size_t kBufferSize = 0x5000;

// The sensor file holds 340 bytes, since every capacity above that gets 340. Reads go in pieces of
// at most 256. With capacity 340 there is one read at offset 0 with length byte 00, which stands
// for 256. It is followed by one at offset 0x100 for 0x54 = 84 bytes, and 256 + 84 = 340. Capacity
// 257 gives 256 then 1, and capacity 0 sends the select alone.
TEST(ReadDataFile, ReadsTheSmallerOfCapacityAndFileSizeInPiecesOfAtMost256Bytes) {
    struct Case {
        std::size_t capacity;
        std::size_t expected;
        Lines reads;
    };
    const std::vector<Case> cases = {
        {20479, 340, {"00 B0 00 00 00", "00 B0 01 00 54"}}, {100, 100, {"00 B0 00 00 64"}},
        {340, 340, {"00 B0 00 00 00", "00 B0 01 00 54"}},   {256, 256, {"00 B0 00 00 00"}},
        {257, 257, {"00 B0 00 00 00", "00 B0 01 00 01"}},   {0, 0, {}},
    };
    const emulator::Bytes contents = record(7);
    rig::PluggedToken plugged(kReader, tokenWith({board(kBoard, {sensor(0x1001, contents)})}));
    for (const auto& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        // The token is plugged once for all cases, so each case empties the journal to compare
        // only its own commands.
        plugged.token().clearJournal();
        std::vector<std::uint8_t> buffer(kBufferSize, kUntouched);
        const auto run = runCaptured([&] {
            return ReadDataFile(FilePath{kBoard, 0x1001}, buffer.data(), c.capacity, kToken);
        });
        ASSERT_FALSE(run.error) << run.error->message;
        EXPECT_EQ(*run.value, c.expected);
        EXPECT_TRUE(run.progress.empty());
        // The first `expected` bytes must match the start of the file. Everything after them must
        // still hold the filler, including any slots up to the capacity.
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.expected, contents.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + c.expected, buffer.end(),
                                [](std::uint8_t b) { return b == kUntouched; }));
        // Every read starts with the same single select of the sensor file, and the case's read
        // commands follow it.
        Lines expected = {"00 A4 08 04 04 05 00 01 10"};
        expected.insert(expected.end(), c.reads.begin(), c.reads.end());
        EXPECT_EQ(fileCommands(plugged.token().journal()), expected);
    }
}

// There are three paths that name no data file: the board directory itself, a sensor id the board
// lacks, and a board that doesn't exist. Each fails with code 9 and exactly one error line.
TEST(ReadDataFile, WhatIsNotADataFileIsCode9) {
    rig::PluggedToken plugged(kReader, tokenWith({board(kBoard, {sensor(0x1001, record(1))})}));
    for (const FilePath& path : {FilePath{kBoard}, FilePath{kBoard, 0x3000}, FilePath{0x0009}}) {
        std::uint8_t buffer[400];
        const auto run =
            runCaptured([&] { return ReadDataFile(path, buffer, sizeof buffer, kToken); });
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->code, 9);
        EXPECT_EQ(run.errors, Lines{errorLine("Ошибка токена: файл с данными не найден")});
    }
}

// Replaces one answer of an otherwise sound token. In the first case, 256 data bytes plus 90 00
// answer a request for 0x64 = 100 bytes; the exchange fails with code 2 and nothing is written. In
// the second, a bare 90 00 answers the second read, leaving the first 256 bytes in place and
// returning 256. In the third, a malformed answer to the select becomes code 10.
TEST(ReadDataFile, OddTokenAnswers) {
    enum class Ends { Returning, ReadFailure, CommunicationFailure };
    struct Case {
        const char* what;
        const char* replaceCommand;  // the command whose answer is replaced (hex prefix)
        emulator::Bytes answer;
        std::size_t capacity;
        Ends ends;
        std::size_t written;  // bytes of the buffer filled (and returned, when it returns)
    };
    emulator::Bytes tooMuch(256, 0x5A);
    tooMuch.push_back(0x90);
    tooMuch.push_back(0x00);
    const std::vector<Case> cases = {
        {"more data than asked for fails the exchange and writes nothing", "00 B0 00 00 64",
         tooMuch, 100, Ends::CommunicationFailure, 0},
        {"an answer without data ends the read", "00 B0 01 00", fromHex("90 00"), 340,
         Ends::Returning, 256},
        {"an unreadable description is a read failure, not a card-layer exception", "00 A4 08 04",
         fromHex("62 04 82 02 01 00 90 00"), 340, Ends::ReadFailure, 0},
    };
    const emulator::Bytes contents = record(8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // rfind(prefix, 0) == 0 below is a starts-with test on the command's hex form, so only
        // commands beginning with this prefix get the case's answer.
        const std::string prefix = c.replaceCommand;
        // A fresh token per case, since the rewrite installed on it stays for every later command.
        rig::PluggedToken faulty(kReader, tokenWith({board(kBoard, {sensor(0x1001, contents)})}));
        faulty.token().rewriteAnswers(
            [&](const emulator::Bytes& command,
                const emulator::Bytes&) -> std::optional<emulator::Bytes> {
                if (hex(command).rfind(prefix, 0) == 0) return c.answer;
                return std::nullopt;
            });
        std::vector<std::uint8_t> buffer(kBufferSize, kUntouched);
        const auto run = runCaptured([&] {
            return ReadDataFile(FilePath{kBoard, 0x1001}, buffer.data(), c.capacity, kToken);
        });
        switch (c.ends) {
            case Ends::Returning:
                ASSERT_FALSE(run.error) << run.error->message;
                EXPECT_EQ(*run.value, c.written);
                break;
            case Ends::ReadFailure:
                EXPECT_FALSE(run.badBuffer);
                ASSERT_TRUE(run.error);
                EXPECT_EQ(run.error->code, 10);
                EXPECT_EQ(run.errors,
                          Lines{errorLine("Ошибка токена: ошибка чтения данных из файла")});
                break;
            case Ends::CommunicationFailure:
                ASSERT_TRUE(run.error);
                EXPECT_EQ(run.error->code, 2);
                break;
        }
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.written, contents.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + c.written, buffer.end(),
                                [](std::uint8_t b) { return b == kUntouched; }));
        // Only the two endings without a communication failure are required to end with the logout
        // command.
        if (c.ends != Ends::CommunicationFailure) {
            // The session was closed as usual.
            EXPECT_EQ(hex(faulty.token().journal().back().command), "80 40 00 00");
        }
    }
}

// Deleting succeeds for a sensor file and for an empty board, with one select and then the delete.
// It fails with code 9 when the entry is missing, and then only the select is sent. It fails with
// code 12 on a board that still holds sensors: there the delete is sent and refused.
TEST(DeleteTokenFile, DeletesFilesAndEmptyDirectories) {
    struct Case {
        const char* what;
        FilePath path;
        int code;  // 0: deleted
        const char* message;
        Lines commands;
    };
    const std::vector<Case> cases = {
        {"sensor file", FilePath{kBoard, 0x1001}, 0, "",
         Lines{"00 A4 08 04 04 05 00 01 10", "00 E4 00 00"}},
        {"empty board", FilePath{0x0006}, 0, "", Lines{"00 A4 08 04 02 06 00", "00 E4 00 00"}},
        {"missing file", FilePath{kBoard, 0x3000}, 9, "Ошибка токена: файл с данными не найден",
         Lines{"00 A4 08 04 04 05 00 00 30"}},
        {"missing board", FilePath{0x0009}, 9, "Ошибка токена: файл с данными не найден",
         Lines{"00 A4 08 04 02 09 00"}},
        {"board that still holds sensors", FilePath{kBoard}, 12,
         "Ошибка токена: ошибка удаления файла", Lines{"00 A4 08 04 02 05 00", "00 E4 00 00"}},
    };
    // One start state is plugged afresh in each case, so a deletion in one case never shows in the
    // next.
    const emulator::Bytes r = record(9);
    const emulator::TokenState state =
        tokenWith({board(kBoard, {sensor(0x1001, r), sensor(0x2000, r)}), board(0x0006, {})});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken plugged(kReader, state);
        const auto run = runCaptured([&] { return DeleteTokenFile(c.path, kToken); });
        EXPECT_EQ(fileCommands(plugged.token().journal()), c.commands);
        if (c.code == 0) {
            ASSERT_FALSE(run.error) << run.error->message;
            EXPECT_TRUE(*run.value);
            EXPECT_EQ(run.progress, Lines{"File delated"});
            // Only that entry left its directory; its neighbours are untouched.
            std::vector<std::uint16_t> rest;
            // The expected listing comes from the start state with only the deleted id dropped,
            // keeping the remaining ids in their order.
            for (const auto& entry :
                 emulator::findNode(*state.root, c.path.parent().ids())->children) {
                if (entry.id != c.path.last()) rest.push_back(entry.id);
            }
            EXPECT_EQ(plugged.token().listing(c.path.parent().ids()), rest);
            // The other sensor of kBoard keeps its contents in every successful case, including
            // the one that deleted the empty board 0x0006.
            EXPECT_EQ(plugged.token().fileContents({kBoard, 0x2000}), r);
        } else {
            ASSERT_TRUE(run.error);
            EXPECT_EQ(run.error->code, c.code);
            EXPECT_EQ(run.errors, Lines{errorLine(c.message)});
            EXPECT_TRUE(run.progress.empty());
            // A failed delete leaves the whole tree equal to the start state.
            EXPECT_EQ(plugged.token().state().root, state.root);
        }
    }
}

}  // namespace
}  // namespace filestest
