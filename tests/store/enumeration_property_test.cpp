// A token's ID and free memory: the values, and the failures of the two commands.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "store/enumeration.h"
#include "store/files.h"
#include "tests/store/enumeration_fixture.h"
#include "tests/support/token_rig.h"

namespace {

using admintest::headers;
using admintest::Lines;
using admintest::runCaptured;
using emulator::TokenState;

const char* const kIdFailure = "Ошибка токена: не удалось считать ID токена";
const char* const kFreeSpaceFailure = "Ошибка токена: не удалось определить свободное пространство";

TEST(TokenProperties, IdAndFreeMemoryAsTheTokenReportsThem) {
    // The free-memory figure is compared with the emulator's own freeMemory, not a fixed number,
    // so the capacity set here only has to flow through.
    TokenState state = TokenState::ready(0x89ABCDEF);
    state.capacity = 0x12345678;
    rig::PluggedToken plugged(0, state);

    const auto id = runCaptured([] { return ReadTokenId(0); });
    const auto free = runCaptured([] { return ReadTokenFreeSpace(0); });

    EXPECT_EQ(id.value, 0x89ABCDEFu);
    EXPECT_EQ(free.value, plugged.token().freeMemory());
    // A read with no login writes only the session's opening and closing lines, with no "Logged
    // in" and nothing between.
    EXPECT_EQ(free.out, admintest::sessionLines(0, LoginKind::None, {}));
    EXPECT_TRUE(id.err.empty());
    EXPECT_TRUE(free.err.empty());
    // Each read opens its own session, so each command is framed by its own pair of 80 40 00 00:
    // the ID command, then the free-memory one.
    EXPECT_EQ(headers(plugged.token().journal()),
              (Lines{"80 40 00 00", "00 CA 01 81", "80 40 00 00", "80 40 00 00", "00 CA 01 8A",
                     "80 40 00 00"}));
}

// A token never formatted by this program still answers: the free-memory command needs no
// login.
TEST(TokenProperties, FreeMemoryOfAFactoryToken) {
    rig::PluggedToken plugged(0, TokenState::factory(0x0F0F0F0F));
    const auto free = runCaptured([] { return ReadTokenFreeSpace(0); });
    ASSERT_TRUE(free.value.has_value());
    EXPECT_EQ(*free.value, plugged.token().freeMemory());
    EXPECT_TRUE(free.err.empty());
    EXPECT_EQ(headers(plugged.token().journal()),
              (Lines{"80 40 00 00", "00 CA 01 8A", "80 40 00 00"}));
}

TEST(TokenProperties, FreeMemoryFallsWhenABoardIsCreated) {
    rig::PluggedToken plugged(0, TokenState::ready(1));
    const auto before = runCaptured([] { return ReadTokenFreeSpace(0); });
    // value_or(false) turns a thrown rtError into a failed assertion, so the second reading only
    // runs after the board exists.
    ASSERT_TRUE(runCaptured([] { return MakeDirectory(FilePath{5}, 0); }).value.value_or(false));

    const auto after = runCaptured([] { return ReadTokenFreeSpace(0); });

    ASSERT_TRUE(before.value && after.value);
    EXPECT_LT(*after.value, *before.value);
    EXPECT_EQ(*after.value, plugged.token().freeMemory());
}

TEST(TokenProperties, RefusedOrShortAnswerIsAFailure) {
    struct Case {
        const char* what;
        std::function<std::uint32_t()> read;
        const char* header;
        emulator::Bytes answer;
        const char* message;
        std::int16_t status;  // the result of the last send: 1 when the token said 90 00
    };
    // Refused and short answers alike give code 19; they differ in status, 0 after a refusal and 1
    // when the token said 90 00 but sent too little.
    const std::vector<Case> cases = {
        {"ID refused", [] { return ReadTokenId(0); }, "00 CA 01 81", {0x6A, 0x88}, kIdFailure, 0},
        {"ID of two bytes",
         [] { return ReadTokenId(0); },
         "00 CA 01 81",
         {0x01, 0x02, 0x90, 0x00},
         kIdFailure,
         1},
        {"free memory refused",
         [] { return ReadTokenFreeSpace(0); },
         "00 CA 01 8A",
         {0x6F, 0x00},
         kFreeSpaceFailure,
         0},
        {"free memory without data",
         [] { return ReadTokenFreeSpace(0); },
         "00 CA 01 8A",
         {0x90, 0x00},
         kFreeSpaceFailure,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken token(0, TokenState::ready(1));
        token.token().rewriteAnswers(
            [&c](const emulator::Bytes& command,
                 const emulator::Bytes&) -> std::optional<emulator::Bytes> {
                if (headers({{command, {}}}).front() == c.header) return c.answer;
                return std::nullopt;
            });

        const auto run = runCaptured(c.read);

        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->code, 19);
        EXPECT_EQ(run.error->message, c.message);
        EXPECT_EQ(run.error->status, c.status);
        EXPECT_EQ(run.err, Lines{std::string("ERROR: ") + c.message});
        // The session still closes after the failure: the one command stays framed by 80 40 00 00.
        EXPECT_EQ(headers(token.token().journal()),
                  (Lines{"80 40 00 00", c.header, "80 40 00 00"}));
    }
}

// A token pulled out at the ID command: the communication failure becomes code 19.
TEST(TokenProperties, ExchangeFailureBecomesCode19) {
    rig::PluggedToken plugged(0, TokenState::ready(1));
    // The second command of this session is the ID command, the first being the opening 80 40 00
    // 00.
    plugged.pullAtCommand(2);

    const auto run = runCaptured([] { return ReadTokenId(0); });

    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->code, 19);
    EXPECT_EQ(run.error->message, kIdFailure);
    EXPECT_EQ(run.error->status, 0);
    ASSERT_FALSE(run.err.empty());
    // Two error lines: the communication failure first, then the code 19 message that wraps it.
    EXPECT_EQ(run.err.front(), "ERROR: Ошибка токена: ошибка коммуникации с токеном");
    EXPECT_EQ(run.err.back(), std::string("ERROR: ") + kIdFailure);
}

// Failures of the session itself reach the caller unchanged.
TEST(TokenProperties, SessionFailuresPassUnchanged) {
    struct Case {
        const char* what;
        bool plugged;
        std::function<std::uint32_t()> read;
        int code;
    };
    // No token gives 18; with one token in reader 0, number 1 is past the tokens and gives 5.
    const std::vector<Case> cases = {
        {"ID, no token", false, [] { return ReadTokenId(0); }, 18},
        {"free memory, no token", false, [] { return ReadTokenFreeSpace(0); }, 18},
        {"ID, number past the tokens", true, [] { return ReadTokenId(1); }, 5},
        {"free memory, number past the tokens", true, [] { return ReadTokenFreeSpace(1); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept in an optional so the no-token cases plug nothing.
        std::optional<rig::PluggedToken> token;
        if (c.plugged) token.emplace(0, TokenState::ready(1));

        const auto run = runCaptured(c.read);

        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->code, c.code);
        // Exactly one error line: session failures are not wrapped in a second message as the
        // command failures are.
        EXPECT_EQ(run.err.size(), 1u);
    }
}

}  // namespace
