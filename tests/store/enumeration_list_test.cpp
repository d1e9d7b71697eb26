// The list of tokens: one entry per token among the first ten readers, ID and name, or the
// placeholder for a token that cannot be read.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "store/administration.h"
#include "store/enumeration.h"
#include "tests/lock/lock_holder_process.h"
#include "tests/store/enumeration_fixture.h"
#include "tests/support/token_rig.h"

namespace {

using admintest::headers;
using admintest::Lines;
using admintest::runCaptured;
using emulator::TokenState;
using namespace std::chrono_literals;

// The entry shown instead of an ID and name when a token cannot be opened or identified.
const char* const kUnreadable = "неопознанный токен - форматировать";
// The one error line an unreadable token's failed ID command is expected to write.
const char* const kIdFailureLine = "ERROR: Ошибка токена: не удалось считать ID токена";

// A token state and the reader number it is plugged into.
struct Plug {
    int reader;
    TokenState state;
};

using Plugged = std::vector<std::unique_ptr<rig::PluggedToken>>;

// The returned vector owns every PluggedToken; each case keeps it for as long as the operation
// under test runs.
Plugged plugAll(const std::vector<Plug>& plugs) {
    Plugged plugged;
    for (const Plug& p : plugs)
        plugged.push_back(std::make_unique<rig::PluggedToken>(p.reader, p.state));
    return plugged;
}

// Formats an ID as the list starts its entries: "0x", eight upper-case hex digits and a space, so
// 0xFF gives "0x000000FF "; the 16-byte buffer holds those 11 characters and the terminator.
std::string idText(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X ", static_cast<unsigned>(id));
    return text;
}

TEST(EnumerateTokens, OneEntryPerTokenInReaderOrder) {
    struct Case {
        const char* what;
        std::vector<Plug> plugs;
        Lines entries;
    };
    // Each case plugs its tokens, lists them and compares whole entries; in the cut-name case 59
    // bytes of name plus the terminator fill the 60-byte buffer, and readers 10 and 11 are past
    // the ten examined.
    const std::vector<Case> cases = {
        {"no token: empty list", {}, {}},
        {"named token",
         {{0, TokenState::ready(0xA1B2C3D4, "Board set 7")}},
         {"0xA1B2C3D4 Board set 7"}},
        {"leading zeros kept", {{0, TokenState::ready(0xFF, "x")}}, {"0x000000FF x"}},
        {"token without a name", {{0, TokenState::ready(0x00C0FFEE)}}, {"0x00C0FFEE <Unnamed>"}},
        {"token with factory PINs", {{0, TokenState::factory(7)}}, {"0x00000007 <Unnamed>"}},
        {"token without a file system", {{0, TokenState::blank(8)}}, {"0x00000008 <Unnamed>"}},
        {"Cyrillic name comes back as UTF-8",
         {{0, TokenState::ready(1,
                                "\xD1\xEA\xEB\xE0\xE4 \xB9"
                                "3 \xA8")}},
         {"0x00000001 Склад №3 Ё"}},
        {"a name of 70 bytes is cut to fit the 60-byte buffer with its terminator",
         {{0, TokenState::ready(2, std::string(70, 'N'))}},
         {"0x00000002 " + std::string(59, 'N')}},
        {"readers in order, empty readers skipped",
         {{5, TokenState::factory(0x33)},
          {0, TokenState::ready(0x11, "first")},
          {3, TokenState::ready(0x22, "second")}},
         {"0x00000011 first", "0x00000022 second", "0x00000033 <Unnamed>"}},
        {"the eleventh reader is never examined", {{10, TokenState::ready(0x44, "late")}}, {}},
        {"only the first ten readers count",
         {{11, TokenState::ready(0x66, "c")},
          {9, TokenState::ready(0x55, "b")},
          {10, TokenState::ready(0x44, "a")}},
         {"0x00000055 b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tokens are plugged for this case only, so no case sees another's tokens.
        const Plugged plugged = plugAll(c.plugs);

        // Any rtError is caught into run; a thrown one fails the case through the assertion below
        // with its message.
        const auto run = runCaptured([] { return EnumerateTokens(); });

        ASSERT_FALSE(run.error.has_value()) << run.error->message;
        EXPECT_EQ(*run.value, c.entries);
        EXPECT_TRUE(run.err.empty());
        for (const auto& token : plugged) {
            // Read without any login, and every session closed with a logout.
            for (const std::string& header : headers(token->token().journal())) {
                // A header starting "00 20" is a VERIFY, so any such header means the list logged
                // in.
                EXPECT_NE(header.substr(0, 5), "00 20") << "a login was sent";
            }
            const Lines sent = headers(token->token().journal());
            // A token in one of the first ten readers must see at least one command, with 80 40 00
            // 00 both first and last.
            if (token->reader() < 10) {
                ASSERT_FALSE(sent.empty());
                EXPECT_EQ(sent.front(), "80 40 00 00");
                EXPECT_EQ(sent.back(), "80 40 00 00");
            } else {
                EXPECT_TRUE(sent.empty()) << "a token past the tenth reader was examined";
            }
        }
    }
}

// The ID answer's first byte is the least significant, in the list and in ReadTokenId alike.
TEST(EnumerateTokens, IdAgreesWithReadTokenId) {
    struct Case {
        std::uint32_t id;
        emulator::Bytes answerData;
        const char* entry;
    };
    // The ID answer is least significant byte first: 0xA1B2C3D4 comes as D4 C3 B2 A1, and
    // 0x01000000 as 00 00 00 01.
    const std::vector<Case> cases = {
        {0x01000000, {0x00, 0x00, 0x00, 0x01}, "0x01000000 "},
        {0x00000001, {0x01, 0x00, 0x00, 0x00}, "0x00000001 "},
        {0xA1B2C3D4, {0xD4, 0xC3, 0xB2, 0xA1}, "0xA1B2C3D4 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        rig::PluggedToken plugged(0, TokenState::ready(c.id));

        const auto list = runCaptured([] { return EnumerateTokens(); });
        // Reads the same token by number 0, to check both paths decode the four bytes alike.
        const auto id = runCaptured([] { return ReadTokenId(0); });

        ASSERT_TRUE(list.value && id.value);
        ASSERT_EQ(list.value->size(), 1u);
        EXPECT_EQ(list.value->front(), std::string(c.entry) + "<Unnamed>");
        EXPECT_EQ(*id.value, c.id);
        // The list entry starts with exactly the text idText makes from ReadTokenId's number.
        EXPECT_EQ(idText(*id.value), c.entry);
        for (const auto& entry : plugged.token().journal()) {
            // Only the ID command (00 CA 01 81) is checked: its response must be the four data
            // bytes followed by 90 00.
            if (headers({entry}).front() != "00 CA 01 81") continue;
            EXPECT_EQ(entry.response,
                      (emulator::Bytes{c.answerData[0], c.answerData[1], c.answerData[2],
                                       c.answerData[3], 0x90, 0x00}));
        }
    }
}

// A token whose name cannot be read still shows its ID, once.
TEST(EnumerateTokens, NameReadFailureShowsTheIdOnce) {
    TokenState state = TokenState::ready(0x1234, "hidden");
    // Making the name file's READ need the user PIN makes the list's login-free read fail while
    // the ID stays readable.
    emulator::findNode(*state.root, admintest::nameFilePath())
        ->rules.set(emulator::rule::kRead, emulator::kConditionPin, emulator::kUserPin);
    rig::PluggedToken plugged(0, state);

    const auto run = runCaptured([] { return EnumerateTokens(); });

    ASSERT_TRUE(run.value.has_value());
    // The entry is the ID with its trailing space and no name: neither "<Unnamed>" nor the
    // placeholder, and nothing goes to stderr.
    EXPECT_EQ(*run.value, Lines{"0x00001234 "});
    EXPECT_TRUE(run.err.empty());
    bool refusedRead = false;
    for (const auto& entry : plugged.token().journal()) {
        // The last READ BINARY (00 B0) in the journal decides: its response must be the refusal 69
        // 82.
        if (headers({entry}).front().substr(0, 5) == "00 B0") {
            refusedRead = entry.response == emulator::Bytes{0x69, 0x82};
        }
    }
    EXPECT_TRUE(refusedRead) << "the name's READ BINARY was not refused as the case needs";
    // After a user login the same name is readable: the failure was the list's alone.
    EXPECT_EQ(runCaptured([] { return ReadTokenName(0); }).value, "hidden");
}

// Shared check: the token in reader 0 gets the placeholder, the one in reader 1 is listed, and the
// error lines are exactly those given.
void expectFirstUnreadable(const admintest::Outcome<std::vector<std::string>>& run,
                           const Lines& errors) {
    ASSERT_FALSE(run.error.has_value()) << run.error->message;
    EXPECT_EQ(*run.value, (Lines{kUnreadable, "0x00000022 second"}));
    EXPECT_EQ(run.err, errors);
}

// A token another program holds is healthy: its entry says it is busy, not that it needs
// formatting.
TEST(EnumerateTokens, TokenWhoseLockIsHeldIsBusy) {
    rig::PluggedToken first(0, TokenState::ready(0x11, "first"));
    rig::PluggedToken second(1, TokenState::ready(0x22, "second"));
    // A separate process takes reader 0's lock for good; waiting for its "held" line makes sure
    // the lock is taken before the list starts.
    locktest::LockHolderProcess holder(rig::readerName(0), locktest::LockHolderProcess::kForever);
    ASSERT_TRUE(holder.waitForLine("held", 5s));

    const auto run = runCaptured([] { return EnumerateTokens(); });

    ASSERT_FALSE(run.error.has_value()) << run.error->message;
    // The held token gets the busy text instead of the placeholder, and the timed-out lock attempt
    // writes one error line.
    EXPECT_EQ(*run.value, (Lines{"токен занят другой программой", "0x00000022 second"}));
    EXPECT_EQ(run.err, Lines{"ERROR: Ошибка токена: таймаут попытки блокировки"});
    // An empty journal shows that no command reached the held token.
    EXPECT_TRUE(first.token().journal().empty());
}

// The structured list keeps what the text loses: the number, the ID as a number and the code of
// the failure that made a token unreadable (17 while another program holds it).
TEST(ListTokens, NumberIdNameAndWhyUnreadable) {
    rig::PluggedToken busy(0, TokenState::ready(0x11, "first"));
    rig::PluggedToken readable(2, TokenState::ready(0xA1B2C3D4, "\xD1\xEA\xEB\xE0\xE4"));
    rig::PluggedToken noId(3, TokenState::ready(0x33, "third"));
    // Returning nullopt keeps the token's own answer; only the ID command is replaced, here by the
    // refusal 6A 88.
    noId.token().rewriteAnswers([](const emulator::Bytes& command,
                                   const emulator::Bytes&) -> std::optional<emulator::Bytes> {
        if (headers({{command, {}}}).front() == "00 CA 01 81") return emulator::Bytes{0x6A, 0x88};
        return std::nullopt;
    });
    locktest::LockHolderProcess holder(rig::readerName(0), locktest::LockHolderProcess::kForever);
    ASSERT_TRUE(holder.waitForLine("held", 5s));

    const auto run = runCaptured([] { return ListTokens(); });

    ASSERT_FALSE(run.error.has_value()) << run.error->message;
    ASSERT_EQ(run.value->size(), 3u);
    // Tokens sit in readers 0, 2 and 3 but are numbered 0, 1 and 2: number counts listed tokens,
    // not readers.
    const ListedToken& first = (*run.value)[0];
    const ListedToken& second = (*run.value)[1];
    const ListedToken& third = (*run.value)[2];
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(first.id, std::nullopt);
    EXPECT_EQ(first.name, "");
    // 17 marks the held lock; the refused ID below gives 19, the code the ID read fails with.
    EXPECT_EQ(first.failureCode, 17);
    EXPECT_EQ(second.number, 1);
    EXPECT_EQ(second.id, 0xA1B2C3D4u);
    // The name stored in the token's single-byte encoding comes back as UTF-8.
    EXPECT_EQ(second.name, "Склад");
    EXPECT_EQ(second.failureCode, 0);
    EXPECT_EQ(third.number, 2);
    EXPECT_EQ(third.id, std::nullopt);
    EXPECT_EQ(third.failureCode, 19);
    // Unlike a list entry, TokenIdText ends without a trailing space.
    EXPECT_EQ(TokenIdText(*second.id), "0xA1B2C3D4");
    EXPECT_EQ(TokenIdText(0xFF), "0x000000FF");
}

// A status word other than 90 00, or an answer without the four ID bytes, is no ID.
TEST(EnumerateTokens, TokenWithoutUsableIdIsUnreadable) {
    // Three ways to fail: a refusal, 90 00 with only two data bytes, and 90 00 with no data at
    // all.
    const std::vector<std::pair<const char*, emulator::Bytes>> answers = {
        {"refused", {0x6A, 0x88}},
        {"two bytes only", {0x01, 0x02, 0x90, 0x00}},
        {"no data", {0x90, 0x00}},
    };
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        rig::PluggedToken first(0, TokenState::ready(0x11, "first"));
        // The binding is copied into a named capture because structured bindings cannot be
        // captured by lambdas before C++20.
        first.token().rewriteAnswers(
            [answer = answer](const emulator::Bytes& command,
                              const emulator::Bytes&) -> std::optional<emulator::Bytes> {
                if (headers({{command, {}}}).front() == "00 CA 01 81") return answer;
                return std::nullopt;
            });
        rig::PluggedToken second(1, TokenState::ready(0x22, "second"));

        expectFirstUnreadable(runCaptured([] { return EnumerateTokens(); }), {kIdFailureLine});
        // The unreadable token's session was closed, and nothing but the ID was asked.
        EXPECT_EQ(headers(first.token().journal()),
                  (Lines{"80 40 00 00", "00 CA 01 81", "80 40 00 00"}));
    }
}

}  // namespace
