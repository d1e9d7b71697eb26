// The token's name: written and read back in UTF-8, kept on the token in Windows-1251, and
// refused before anything is sent when the token cannot hold it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "store/administration.h"
#include "store/enumeration.h"
#include "tests/store/enumeration_fixture.h"
#include "tests/support/token_rig.h"

namespace {

using admintest::bytesOf;
using admintest::headers;
using admintest::Lines;
using admintest::nameFilePath;
using admintest::runCaptured;
using emulator::Bytes;
using emulator::TokenState;

const char* const kNameFileFailure = "Ошибка токена: ошибка создания файла";

admintest::Outcome<bool> writeName(const std::string& name) {
    return runCaptured([&name] {
        WriteTokenName(name, 0);
        return true;
    });
}

TEST(TokenName, WrittenInWindows1251AndReadBackInUtf8) {
    struct Case {
        const char* what;
        std::string name;
        std::string onToken;  // Windows-1251
        std::string readBack;
        std::string listed;  // as the token list shows it after the ID
    };
    const std::string longest(kMaxTokenNameBytes, '\xDF');
    const std::string longestUtf8 = [] {
        std::string s;
        for (std::size_t i = 0; i < kMaxTokenNameBytes; ++i) s += "Я";
        return s;
    }();
    const std::vector<Case> cases = {
        {"ASCII", "Board A", "Board A", "Board A", "Board A"},
        {"Cyrillic with numero", "Склад №3",
         "\xD1\xEA\xEB\xE0\xE4 \xB9"
         "3",
         "Склад №3", "Склад №3"},
        {"Ё, euro and guillemets", "Ёлка «€»", "\xA8\xEB\xEA\xE0 \xAB\x88\xBB", "Ёлка «€»",
         "Ёлка «€»"},
        {"29 Cyrillic letters: 29 bytes on the token, 58 in UTF-8", longestUtf8, longest,
         longestUtf8, longestUtf8},
        {"empty name: a file of the header alone", "", "", "", ""},
        {"255 bytes are stored; the rename dialog reads 30 of them, the list 59",
         std::string(255, 'z'), std::string(255, 'z'), std::string(30, 'z'), std::string(59, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken plugged(0, TokenState::ready(0x42, "previous"));

        const auto written = writeName(c.name);
        const auto read = runCaptured([] { return ReadTokenName(0); });
        const auto list = runCaptured([] { return EnumerateTokens(); });

        ASSERT_FALSE(written.error.has_value()) << written.error->message;
        EXPECT_TRUE(written.err.empty());
        EXPECT_EQ(written.out, admintest::sessionLines(0, LoginKind::User, {}));
        EXPECT_EQ(plugged.token().fileContents(nameFilePath()),
                  emulator::nameFileContents(c.onToken));
        EXPECT_EQ(read.value, c.readBack);
        ASSERT_TRUE(list.value.has_value());
        EXPECT_EQ(*list.value, Lines{"0x00000042 " +
                                     (c.onToken.size() < 60 ? c.readBack : std::string(59, 'z'))});
    }
}

TEST(TokenName, ReadingGivesWhatTheTokenHolds) {
    struct Case {
        const char* what;
        TokenState state;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"no name file", TokenState::ready(1), "<Unnamed>"},
        {"45 bytes written by another program: the first 30",
         TokenState::ready(2, std::string(40, 'a') + "\xC0\xC1\xC2\xC3\xC4"), std::string(30, 'a')},
        {"30 bytes: all of them", TokenState::ready(4, std::string(29, 'b') + "\xDF"),
         std::string(29, 'b') + "Я"},
        {"the byte Windows-1251 leaves undefined", TokenState::ready(3, "A\x98"), "A\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken plugged(0, c.state);

        const auto read = runCaptured([] { return ReadTokenName(0); });

        EXPECT_EQ(read.value, c.name);
        EXPECT_EQ(read.out, admintest::sessionLines(0, LoginKind::User, {}));
        EXPECT_TRUE(read.err.empty());
    }
}

// A name the token cannot hold is refused before any session: nothing is sent or deleted.
TEST(TokenName, RefusedBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        std::string name;
        int code;
        const char* message;
    };
    const char* const badCharacters =
        "Ошибка токена: имя содержит символы, недопустимые для токена";
    const std::vector<Case> cases = {
        {"CJK characters", "Плата 日本", 20, badCharacters},
        {"emoji", "ok \xF0\x9F\x98\x80", 20, badCharacters},
        {"not UTF-8", "\xC3", 20, badCharacters},
        {"NUL inside", std::string("ab\0cd", 5), 20, badCharacters},
        {"256 bytes", std::string(256, 'x'), 14, kNameFileFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TokenState state = TokenState::ready(1, "kept");
        rig::PluggedToken plugged(0, state);

        const auto run = writeName(c.name);

        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->code, c.code);
        EXPECT_EQ(run.error->message, c.message);
        EXPECT_EQ(run.err, Lines{std::string("ERROR: ") + c.message});
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(plugged.token().journal().empty()) << "a command was sent";
        EXPECT_TRUE(plugged.token().state() == state) << "the token changed";
    }
}

// A write the token refuses is reported, and the file in the name's place stays as it was.
TEST(TokenName, WriteRefusedByTheTokenIsReported) {
    TokenState state = TokenState::ready(1);
    const Bytes foreign = {'N', 'O', 'T', ' ', 'A', ' ', 'N', 'A', 'M', 'E', '!', '!'};
    emulator::findNode(*state.root, {0x0000, 0x0000})
        ->children.push_back(emulator::Node::makeDataFile(
            0x1000, emulator::Rules::pinProtected(0x43, emulator::kUserPin), foreign));
    rig::PluggedToken plugged(0, state);

    const auto run = writeName("new");

    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->code, 14);
    EXPECT_EQ(run.error->status, static_cast<std::int16_t>(0x6A89));
    EXPECT_EQ(run.err, Lines{std::string("ERROR: ") + kNameFileFailure});
    EXPECT_EQ(plugged.token().fileContents(nameFilePath()), foreign);
}

TEST(TokenName, TokenPulledOutDuringTheWrite) {
    rig::PluggedToken plugged(0, TokenState::ready(1, "kept"));
    plugged.pullAtCommand(4);  // logout, login, SELECT of the directory, SELECT of the file

    const auto run = writeName("new");

    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->code, 2);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), "ERROR: Ошибка токена: ошибка коммуникации с токеном");
    // The connection is closed with the failure: ending the session does not try to log out
    // of the missing token, so there is no second ERROR line.
    EXPECT_EQ(run.err, Lines{"ERROR: Ошибка токена: ошибка коммуникации с токеном"});
    EXPECT_EQ(plugged.token().fileContents(nameFilePath()), emulator::nameFileContents("kept"));
}

// A token pulled out after the name file was created but before its header was written keeps a
// file of zero bytes; the next rename replaces it instead of refusing it as a foreign file.
TEST(TokenName, WriteCutOffBeforeTheHeaderIsRepeatedLater) {
    rig::PluggedToken plugged(0, TokenState::ready(1, "kept"));
    // logout, login, SELECT of the directory, SELECT and READ of the file, DELETE, CREATE;
    // the UPDATE of the header is never answered.
    plugged.pullAtCommand(8);
    ASSERT_TRUE(writeName("Участок 9").error.has_value());
    rig::waitForCard(plugged.reader(), false);
    plugged.insert();
    ASSERT_EQ(plugged.token().fileContents(nameFilePath()), Bytes(14, 0));

    const auto second = writeName("Участок 9");

    ASSERT_FALSE(second.error.has_value()) << second.error->message;
    EXPECT_EQ(plugged.token().fileContents(nameFilePath()),
              emulator::nameFileContents("\xD3\xF7\xE0\xF1\xF2\xEE\xEA 9"));
}

// A name that cannot be read is an empty name, not a failure.
TEST(TokenName, UnreadableNameIsEmpty) {
    rig::PluggedToken token(0, TokenState::ready(1, "kept"));
    token.token().rewriteAnswers([](const Bytes& command, const Bytes&) -> std::optional<Bytes> {
        if (command.size() > 1 && command[1] == 0xB0) {
            return Bytes{0x6F, 0x00};
        }
        return std::nullopt;
    });

    const auto read = runCaptured([] { return ReadTokenName(0); });

    ASSERT_FALSE(read.error.has_value()) << read.error->message;
    EXPECT_EQ(read.value, "");
}

// A token that does not take the program's user password: name operations fail with code 8.
TEST(TokenName, UserLoginRefused) {
    rig::PluggedToken plugged(0, TokenState::factory(1));

    const auto read = runCaptured([] { return ReadTokenName(0); });
    const auto written = writeName("new");

    ASSERT_TRUE(read.error && written.error);
    EXPECT_EQ(read.error->code, 8);
    EXPECT_EQ(written.error->code, 8);
    EXPECT_FALSE(plugged.token().exists(nameFilePath()));
}

}  // namespace
