// Listing directories: the token's order, the walk through directory entries, and how the
// listing ends on answers a sound token never gives.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "card/file_info.h"
#include "tests/store/files_fixture.h"
#include "tests/support/token_rig.h"

namespace filestest {
namespace {

const char* const kSelectFirst = "00 A4 00 04 00";
const char* const kSelectParent = "00 A4 03 04 00";

// Each case plugs in a fresh token and lists one path. It then checks the ids, that nothing is
// printed, the exact command sequence other than logins and logouts, and that the token state is
// unchanged.
TEST(ListDirectory, ListsInTokenOrderAndReturnsFromEveryDirectoryEntry) {
    struct Case {
        const char* what;
        emulator::TokenState state;
        FilePath path;
        std::vector<FileId> expected;
        Lines commands;
    };
    const emulator::Bytes r = record(1);
    // The command lists trace the walk: a select of the listed path, kSelectFirst, then one
    // next-select per further entry carrying the previous id low byte first (0x2001 appears as 01
    // 20). After a directory entry, kSelectParent comes before the next step, as in the third
    // case, where the walk continues from 0x0100 to 0x1001. An empty board stops right after
    // kSelectFirst.
    const std::vector<Case> cases = {
        {"root of a freshly formatted token: the system directory only, no boards",
         emulator::TokenState::ready(0x0A0B0C0D),
         FilePath{},
         {0x0000},
         {"00 A4 00 04 02 00 3F", kSelectFirst, kSelectParent, "00 A4 00 06 02 00 00"}},
        {"board with three sensors, not in numeric order",
         tokenWith({board(kBoard, {sensor(0x2001, r), sensor(0x1001, r), sensor(0x2000, r)})}),
         FilePath{kBoard},
         {0x2001, 0x1001, 0x2000},
         {"00 A4 08 04 02 05 00", kSelectFirst, "00 A4 00 06 02 01 20", "00 A4 00 06 02 01 10",
          "00 A4 00 06 02 00 20"}},
        {"a directory inside the board is listed, not its contents",
         tokenWith({board(
             kBoard, {sensor(0x2001, r), board(0x0100, {sensor(0x2002, r)}), sensor(0x1001, r)})}),
         FilePath{kBoard},
         {0x2001, 0x0100, 0x1001},
         {"00 A4 08 04 02 05 00", kSelectFirst, "00 A4 00 06 02 01 20", kSelectParent,
          "00 A4 00 06 02 00 01", "00 A4 00 06 02 01 10"}},
        {"empty board",
         tokenWith({board(kBoard, {})}),
         FilePath{kBoard},
         {},
         {"00 A4 08 04 02 05 00", kSelectFirst}},
        {"directory two levels down",
         tokenWith({board(kBoard, {board(0x0100, {sensor(0x2002, r)})})}),
         FilePath{kBoard, 0x0100},
         {0x2002},
         {"00 A4 08 04 04 05 00 00 01", kSelectFirst, "00 A4 00 06 02 02 20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken plugged(kReader, c.state);
        const auto run = runCaptured([&] { return ListDirectory(c.path, kToken); });
        ASSERT_FALSE(run.error) << run.error->message;
        EXPECT_EQ(*run.value, c.expected);
        EXPECT_TRUE(run.progress.empty());
        EXPECT_TRUE(run.errors.empty());
        const auto journal = plugged.token().journal();
        EXPECT_EQ(fileCommands(journal), c.commands);

        // After each directory entry the walk is back in the listed directory: the parent
        // SELECT answers with the listed directory's own description.
        for (const auto& entry : journal) {
            // Drops the two trailing status bytes before parsing, then compares the description's
            // id with the last id of the listed path.
            if (hex(entry.command) != kSelectParent) continue;
            const Token::FileInfo back =
                Token::FileInfo::parse(entry.response.data(), entry.response.size() - 2);
            EXPECT_EQ(back.fileId, c.path.last());
        }
        // The token is left unchanged.
        EXPECT_EQ(plugged.token().state(), c.state);
    }
}

// The three paths cover an id missing from the root, an id missing from the board, and an existing
// data file. Each must fail with code 13 and exactly one error line.
TEST(ListDirectory, WhatIsNotADirectoryIsCode13) {
    rig::PluggedToken plugged(kReader, tokenWith({board(kBoard, {sensor(0x1001, record(1))})}));
    // A data file is no directory either: listing it must not list its neighbours.
    for (const FilePath& path :
         {FilePath{0x0009}, FilePath{kBoard, 0x0100}, FilePath{kBoard, 0x1001}}) {
        SCOPED_TRACE(::testing::PrintToString(path.ids()));
        const auto run = runCaptured([&] { return ListDirectory(path, kToken); });
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->code, 13);
        EXPECT_EQ(run.errors, Lines{errorLine("Ошибка токена: отсутствует рабочая директория")});
    }
}

// The answer of a SELECT as the token would send it for a data file with this FileId.
emulator::Bytes dataFileAnswer(FileId id) {
    // The encoded description is followed by the two trailing bytes that the parent-select check
    // strips before parsing.
    const auto fcp = Token::FileInfo(id, Token::AccessRules(1), 340).encode();
    emulator::Bytes answer(fcp.begin(), fcp.end());
    answer.push_back(0x90);
    answer.push_back(0x00);
    return answer;
}

// The size check comes before the byte reads; the command matches on a second byte of 0xA4 and the
// two parameter bytes given.
bool isSelect(const emulator::Bytes& command, std::uint8_t p1, std::uint8_t p2) {
    return command.size() >= 4 && command[1] == 0xA4 && command[2] == p1 && command[3] == p2;
}

// A description without a FileId stops the walk. The ids gathered before it are returned as a
// normal result, with no error.
TEST(ListDirectory, UnreadableDescriptionEndsTheListingThere) {
    struct Case {
        const char* what;
        // The listing step whose answer is replaced: 0 the first SELECT, n the n-th next.
        int brokenStep;
        std::vector<FileId> expected;
    };
    const std::vector<Case> cases = {
        {"first entry", 0, {}},
        {"third entry", 2, {0x2001, 0x1001}},
    };
    const emulator::Bytes r = record(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Trace for brokenStep 2: the 5-byte first select sets step to 0 and yields 0x2001. The
        // next-select from 0x2001 makes step 1 and yields 0x1001. The next one makes step 2 and
        // gets the broken answer, giving {0x2001, 0x1001}. The path select has parameter byte
        // 0x08, so it is never counted.
        int step = -1;
        rig::PluggedToken faulty(
            kReader,
            tokenWith({board(kBoard, {sensor(0x2001, r), sensor(0x1001, r), sensor(0x2000, r)})}));
        faulty.token().rewriteAnswers(
            [&](const emulator::Bytes& command,
                const emulator::Bytes&) -> std::optional<emulator::Bytes> {
                if (!isSelect(command, 0x00, 0x04) && !isSelect(command, 0x00, 0x06)) {
                    return std::nullopt;
                }
                if (command.size() == 5) step = 0;  // the first step carries no FileId
                if (command[3] == 0x06) ++step;
                // A description without its FileId.
                if (step == c.brokenStep) return fromHex("62 04 82 02 01 00 90 00");
                return std::nullopt;
            });
        const auto run = runCaptured([] { return ListDirectory(FilePath{kBoard}, kToken); });
        ASSERT_FALSE(run.error) << run.error->message;
        EXPECT_EQ(*run.value, c.expected);
        // Nothing is asked after the unreadable answer but the logout.
        const auto journal = faulty.token().journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(hex(journal.back().command), "80 40 00 00");
        // The count is the path select, kSelectFirst and brokenStep next-selects. Example:
        // brokenStep 2 gives 4 commands.
        EXPECT_EQ(fileCommands(journal).size(), static_cast<std::size_t>(c.brokenStep) + 2);
    }
}

// Every next-select is answered with the id one above the id it asks after, so the walk never
// meets an end; the listing must stop by itself after 4096 ids.
TEST(ListDirectory, TokenThatNeverEndsTheListingIsCutAt4096Entries) {
    rig::PluggedToken endless(kReader, tokenWith({board(kBoard, {sensor(0x1001, record(3))})}));
    endless.token().rewriteAnswers([](const emulator::Bytes& command,
                                      const emulator::Bytes&) -> std::optional<emulator::Bytes> {
        if (!isSelect(command, 0x00, 0x06) || command.size() < 7) return std::nullopt;
        // The id is read low byte first from bytes 5 and 6; shorter next-selects pass through
        // unchanged.
        const FileId after = static_cast<FileId>(command[5] | command[6] << 8);
        return dataFileAnswer(static_cast<FileId>(after + 1));
    });
    const auto run = runCaptured([] { return ListDirectory(FilePath{kBoard}, kToken); });
    ASSERT_FALSE(run.error) << run.error->message;
    ASSERT_EQ(run.value->size(), 4096u);
    for (std::size_t i = 0; i < run.value->size(); ++i) {
        // The ids must run from 0x1001 through 0x1001 + 4095 with no gap, showing that every
        // rewritten answer was taken in order.
        ASSERT_EQ((*run.value)[i], 0x1001 + i) << "entry " << i;
    }
}

// A token whose PINs are still the factory ones: operations that log in as the user are
// refused, listing (no login) still works.
TEST(ForeignToken, UserLoginOperationsFailWithCode8ListingWorks) {
    // A factory state keeps the factory PINs. Each case must fail with code 8 before any command
    // other than logins and logouts reaches the token.
    rig::PluggedToken plugged(kReader, emulator::TokenState::factory(0x01020304));
    const emulator::TokenState before = plugged.token().state();
    const emulator::Bytes data = record(4);
    std::uint8_t buffer[400];
    struct Case {
        const char* what;
        std::function<bool()> operation;
    };
    const std::vector<Case> cases = {
        {"MakeDirectory", [] { return MakeDirectory(FilePath{kBoard}, kToken); }},
        {"ReadDataFile",
         [&] { return ReadDataFile(FilePath{0x0000}, buffer, sizeof buffer, kToken) > 0; }},
        {"WriteDataFile",
         [&] {
             return WriteDataFile(FilePath{0x0000, 0x1001}, data.data(), data.size(), kToken);
         }},
        {"DeleteTokenFile", [] { return DeleteTokenFile(FilePath{0x0000}, kToken); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The journal is cleared for each case, so the empty-commands check covers only the
        // current case.
        plugged.token().clearJournal();
        const auto run = runCaptured(c.operation);
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->code, 8);
        EXPECT_EQ(run.errors, Lines{errorLine("Ошибка токена: ошибка авторизации")});
        EXPECT_TRUE(fileCommands(plugged.token().journal()).empty());
    }
    // Only the file tree is compared with the state taken before the four cases.
    EXPECT_EQ(plugged.token().state().root, before.root);

    // The root of a factory token lists only 0x0000, the same as the ready token in the first
    // listing case.
    const auto listed = runCaptured([] { return ListDirectory(FilePath{}, kToken); });
    ASSERT_FALSE(listed.error) << listed.error->message;
    EXPECT_EQ(*listed.value, std::vector<FileId>{0x0000});
}

}  // namespace
}  // namespace filestest
