// Requests no operation can carry out are refused before any session opens: the token sees no
// command at all and keeps its contents.

#include <gtest/gtest.h>

#include <functional>

#include "tests/store/files_fixture.h"
#include "tests/support/token_rig.h"

namespace filestest {
namespace {

// Most refusals share these two messages: code 13 goes with the first and code 9 with the second.
const char* const kNoDirectory = "Ошибка токена: отсутствует рабочая директория";
const char* const kNoDataFile = "Ошибка токена: файл с данными не найден";

// A path of n FileIds, all naming the board.
FilePath deepPath(std::size_t n) {
    // Only the length matters. At two bytes per id, 128 ids need 256 bytes, more than one SELECT
    // carries, while 127 ids still fit.
    return FilePath(std::vector<FileId>(n, kBoard));
}

// Each case must fail with its code and one matching error line, with no progress lines. The
// journal stays empty and the state equal to the start state, which shows the refusal came before
// any command. The token is plugged once, and each case clears the journal first.
TEST(FileOperations, RequestsThatCannotBeCarriedOutAreRefusedBeforeTheSession) {
    const emulator::Bytes old = record(11);
    const emulator::TokenState state = tokenWith({board(kBoard, {sensor(0x1001, old)})});
    rig::PluggedToken plugged(kReader, state);

    // 0x10000 = 65536 bytes, which WriteDataFile is expected to refuse with code 14 before sending
    // anything.
    const emulator::Bytes big(0x10000, 0x33);
    std::uint8_t buffer[16];
    struct Case {
        const char* what;
        // Each operation is wrapped to return bool so one table can hold calls with different
        // result types. The value itself is never checked, only the captured error.
        std::function<bool()> operation;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"listing a path longer than a SELECT carries",
         [] { return !ListDirectory(deepPath(128), kToken).empty(); }, 13, kNoDirectory},
        {"making the root", [] { return MakeDirectory(FilePath{}, kToken); }, 13, kNoDirectory},
        {"making a path longer than a SELECT carries",
         [] { return MakeDirectory(deepPath(128), kToken); }, 13, kNoDirectory},
        {"reading the root",
         [&] { return ReadDataFile(FilePath{}, buffer, sizeof buffer, kToken) > 0; }, 9,
         kNoDataFile},
        {"reading a path longer than a SELECT carries",
         [&] { return ReadDataFile(deepPath(128), buffer, sizeof buffer, kToken) > 0; }, 9,
         kNoDataFile},
        {"reading into no buffer",
         [] {
             // A null buffer with a non-zero capacity is refused with code 10 and no session.
             return ReadDataFile(FilePath{kBoard, 0x1001}, nullptr, 16, kToken) > 0;
         },
         10, "Ошибка токена: ошибка чтения данных из файла"},
        {"writing into the root",
         [&] { return WriteDataFile(FilePath{kBoard}, old.data(), old.size(), kToken); }, 13,
         kNoDirectory},
        {"writing the root",
         [&] { return WriteDataFile(FilePath{}, old.data(), old.size(), kToken); }, 13,
         kNoDirectory},
        {"writing a path longer than a SELECT carries",
         [&] { return WriteDataFile(deepPath(128), old.data(), old.size(), kToken); }, 13,
         kNoDirectory},
        {"writing more than a file can hold",
         [&] {
             return WriteDataFile(FilePath{kBoard, 0x1001}, big.data(), big.size(), kToken);
         },
         14, "Ошибка токена: ошибка создания файла"},
        {"writing from no data",
         [] {
             // Null data with a non-zero length is refused the same way, with code 10 and the
             // write message.
             return WriteDataFile(FilePath{kBoard, 0x1001}, nullptr, 340, kToken);
         },
         10, "Ошибка токена: ошибка записи данных в файл"},
        {"deleting the root", [] { return DeleteTokenFile(FilePath{}, kToken); }, 9, kNoDataFile},
        {"deleting a path longer than a SELECT carries",
         [] { return DeleteTokenFile(deepPath(128), kToken); }, 9, kNoDataFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plugged.token().clearJournal();
        const auto run = runCaptured(c.operation);
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->code, c.code);
        EXPECT_EQ(run.error->message, c.message);
        EXPECT_EQ(run.errors, Lines{errorLine(c.message)});
        EXPECT_TRUE(run.progress.empty());
        EXPECT_TRUE(plugged.token().journal().empty());
        EXPECT_EQ(plugged.token().state(), state);
    }
}

// The longest path a SELECT carries (127 FileIds, 254 data bytes) does reach the token.
TEST(FileOperations, LongestPathIsSent) {
    rig::PluggedToken plugged(kReader, tokenWith({board(kBoard, {})}));
    const auto run = runCaptured([] { return ListDirectory(deepPath(127), kToken); });
    // Unlike the 128-id cases, the SELECT does go out here, and code 13 comes only after the token
    // has answered it.
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->code, 13);
    EXPECT_EQ(fileCommands(plugged.token().journal()), Lines{"00 A4 08 04 FE 05 00 05 00 ..."});
}

}  // namespace
}  // namespace filestest
