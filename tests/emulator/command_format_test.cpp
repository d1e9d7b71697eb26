// Command framing: the accepted APDU forms, length errors, unknown classes and instructions,
// GET DATA, the journal, injected and rewritten answers.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "emulator/apdu.h"
#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// Covers the four ISO 7816 command cases: header only, header with Le, header with Lc and data,
// and header with Lc, data and Le. An Le byte of 00 is read as 256.
TEST(CommandFormat, ParsesTheFourCases) {
    const auto plain = parseApdu(hex("80 40 00 00"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasData);
    EXPECT_FALSE(plain->le);

    // P1 P2 01 23 are the offset; the single trailing byte is taken as Le, not as Lc.
    const auto leOnly = parseApdu(hex("00 B0 01 23 00"));
    ASSERT_TRUE(leOnly);
    EXPECT_FALSE(leOnly->hasData);
    EXPECT_EQ(leOnly->le, 256);

    const auto dataOnly = parseApdu(hex("00 A4 00 04 02 00 3F"));
    ASSERT_TRUE(dataOnly);
    EXPECT_EQ(dataOnly->data, hex("00 3F"));
    EXPECT_FALSE(dataOnly->le);

    const auto both = parseApdu(hex("00 A4 00 04 02 00 3F 00"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->data, hex("00 3F"));
    EXPECT_EQ(both->le, 256);

    // A short Lc of 00 followed by exactly 256 data bytes is read as Lc 256. With fewer bytes
    // after it, the command fails with 6700, as the table in the next test shows.
    Bytes full = hex("00 D6 00 00 00");
    full.resize(5 + 256, 0x11);
    const auto lc256 = parseApdu(full);
    ASSERT_TRUE(lc256);
    EXPECT_EQ(lc256->data.size(), 256u);
}

// One token serves every case. The two SELECT cases both succeed from the root, so their effect on
// the current directory does not disturb the rest.
TEST(CommandFormat, AnswersEveryMalformedOrUnknownCommand) {
    VirtualToken token(TokenState::ready(0x01020304));
    struct Case {
        const char* what;
        Bytes command;
        Bytes answer;
    };
    // GET DATA returns the id 0x01020304 low byte first, as 04 03 02 01. Without Le it still
    // returns all four bytes, while an Le of 2 is too small and gives 6700. Class 00 is ISO and 80
    // is proprietary. An instruction sent in the wrong one of these two classes gives 6D00, not
    // 6E00.
    const std::vector<Case> cases = {
        {"empty", {}, hex("67 00")},
        {"three bytes", hex("00 A4 00"), hex("67 00")},
        {"Lc longer than the data", hex("00 A4 00 04 03 00 3F"), hex("67 00")},
        {"Lc shorter than the data", hex("00 A4 00 04 01 00 3F 00 00"), hex("67 00")},
        {"Lc 0 with a few bytes", hex("00 D6 00 00 00 01 02"), hex("67 00")},
        {"unknown class", hex("A0 A4 00 04 02 00 3F"), hex("6E 00")},
        {"unknown instruction", hex("00 A6 00 00"), hex("6D 00")},
        {"proprietary instruction in the ISO class", hex("00 7A 00 00"), hex("6D 00")},
        {"ISO instruction in the proprietary class", hex("80 A4 00 04 02 00 3F"), hex("6D 00")},
        {"SELECT with T=0 framing", hex("00 A4 00 04 02 00 3F"), {}},
        {"SELECT with Le", hex("00 A4 00 04 02 00 3F 00"), {}},
        {"GET DATA ID", hex("00 CA 01 81 04"), hex("04 03 02 01 90 00")},
        {"GET DATA ID without Le", hex("00 CA 01 81"), hex("04 03 02 01 90 00")},
        {"GET DATA ID with too small Le", hex("00 CA 01 81 02"), hex("67 00")},
        {"GET DATA unknown tag", hex("00 CA 01 82 04"), hex("6A 88")},
        {"GET DATA unknown P1", hex("00 CA 02 81 04"), hex("6A 88")},
        {"PUT DATA other than a PIN template", hex("00 DA 01 63 01 00"), hex("6A 86")},
        {"PUT DATA malformed template", hex("00 DA 01 62 03 80 02 00"), hex("6A 80")},
        {"RESET ACCESS RIGHTS with P1", hex("80 40 01 00"), hex("6A 86")},
        {"VERIFY with P1", hex("00 20 01 02"), hex("6A 86")},
        {"CHANGE REFERENCE DATA with P1 0", hex("00 24 00 02 01 31"), hex("6A 86")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes answer = token.transmit(c.command);
        // An empty expected answer means the response body is not pinned; only the trailing 90 00
        // is checked.
        if (c.answer.empty()) {
            ASSERT_GE(answer.size(), 2u);
            EXPECT_EQ(Bytes(answer.end() - 2, answer.end()), hex("90 00"));
        } else {
            EXPECT_EQ(answer, c.answer);
        }
    }
}

// Lc 0x41 = 65 is made up of 80 (4 bytes), 83 (4), 85 (5), A5 with eight value bytes (10) and 86
// with 40 zero bytes (42). The first command declares 09 00 under tag 80 against eight value
// bytes. The second differs from the accepted one only in its 83 entry, 01 00 instead of 01 03.
TEST(CommandFormat, PinTemplateValueMustMatchItsLength) {
    VirtualToken token(TokenState::factory(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kFactoryUserPin).sw, 0x9000);
    const std::string rules = "86 28 " + std::string(80, '0');
    EXPECT_EQ(
        c.send("00 DA 01 62 41 80 02 09 00 83 02 01 03 85 03 03 01 FF A5 08 3132333435363738 " +
               rules)
            .sw,
        0x6A80);
    EXPECT_EQ(
        c.send("00 DA 01 62 41 80 02 08 00 83 02 01 00 85 03 03 01 FF A5 08 3132333435363738 " +
               rules)
            .sw,
        0x6A80);
    EXPECT_EQ(
        c.send("00 DA 01 62 41 80 02 08 00 83 02 01 03 85 03 03 01 FF A5 08 3132333435363738 " +
               rules)
            .sw,
        0x9000);
    // The accepted template stores PIN 3 with its value taken from A5 and its three options taken
    // from the 85 entry.
    EXPECT_EQ(token.state().pins.at(3).value, hex("3132333435363738"));
    EXPECT_EQ(token.state().pins.at(3).options, (std::array<std::uint8_t, 3>{3, 1, 0xFF}));
}

// The journal records the command and the response the client received, including the 67 00 for
// the one-byte command FF.
TEST(CommandFormat, JournalKeepsEveryExchangeInOrder) {
    VirtualToken token(TokenState::ready(0x01020304));
    TokenClient c(token);
    c.getId();
    c.send("FF");
    const auto journal = token.journal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].command, hex("00 CA 01 81 04"));
    EXPECT_EQ(journal[0].response, hex("04 03 02 01 90 00"));
    EXPECT_EQ(journal[1].command, hex("FF"));
    EXPECT_EQ(journal[1].response, hex("67 00"));
    token.clearJournal();
    EXPECT_TRUE(token.journal().empty());
}

// After kJournalLimit + 3 exchanges, the journal holds exactly kJournalLimit entries. Which
// entries are kept is not checked here.
TEST(CommandFormat, JournalIsBounded) {
    VirtualToken token(TokenState::blank(1));
    for (std::size_t i = 0; i < VirtualToken::kJournalLimit + 3; ++i)
        token.transmit(hex("00 CA 01 81 04"));
    EXPECT_EQ(token.journal().size(), VirtualToken::kJournalLimit);
}

// The injected answer comes back byte for byte and the command is not executed. The SELECT to 0000
// would otherwise have moved the current directory away from the root.
TEST(CommandFormat, InjectedAnswerReplacesOneCommandWithoutExecutingIt) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    c.verify(2, kProgramUserPin);
    token.answerNextCommandWith(hex("62 04 82 02 38 00 90 00"));
    EXPECT_EQ(token.transmit(hex("00 A4 08 04 02 00 00")), hex("62 04 82 02 38 00 90 00"));
    EXPECT_EQ(token.session().currentDirectory, Path{});  // not executed
    const TokenState before = token.state();
    // The injection applies to one command only. The first CREATE returns the injected 90 00 and
    // leaves the state as it was; the second really creates directory 5.
    token.answerNextCommandWith(hex("90 00"));
    EXPECT_EQ(c.createDirectory(5, levelRules(3)).sw, 0x9000);
    EXPECT_EQ(token.state(), before);
    EXPECT_EQ(c.createDirectory(5, levelRules(3)).sw, 0x9000);  // this one is real
    EXPECT_TRUE(token.exists({5}));
}

// The rewrite sees each command together with the answer produced for it, whether by the token or
// by an injection. A returned value replaces what the client gets and what the journal stores,
// while nullopt leaves the answer unchanged. Byte 1 of the command is the instruction, and E0 is
// CREATE FILE.
TEST(CommandFormat, RewrittenAnswerIsSentAndJournalledButTheCommandStillTakesEffect) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    c.verify(2, kProgramUserPin);
    std::vector<JournalEntry> seen;  // what the rewrite was given
    token.rewriteAnswers(
        [&seen](const Bytes& command, const Bytes& answer) -> std::optional<Bytes> {
            seen.push_back({command, answer});
            if (command.size() > 1 && command[1] == 0xE0) return hex("6A 84");
            return std::nullopt;
        });
    // Clears the journal so that only the three exchanges below are counted against seen.
    token.clearJournal();

    EXPECT_EQ(c.createDirectory(5, levelRules(3)).sw, 0x6A84);
    EXPECT_TRUE(token.exists({5}));   // created all the same
    EXPECT_EQ(c.getId().sw, 0x9000);  // not rewritten
    const TokenState before = token.state();
    token.answerNextCommandWith(hex("6D 00"));
    // The injected 6D 00 is what the rewrite receives. It turns that into 6A 84, and because the
    // answer was injected, directory 6 is not created.
    EXPECT_EQ(c.createDirectory(6, levelRules(3)).sw, 0x6A84);  // injected, then rewritten
    EXPECT_EQ(token.state(), before);                           // not executed

    const auto journal = token.journal();
    ASSERT_EQ(journal.size(), 3u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].response, hex("90 00"));  // the token's own answer
    EXPECT_EQ(journal[0].response, hex("6A 84"));
    EXPECT_EQ(journal[1].response, seen[1].response);
    EXPECT_EQ(seen[2].response, hex("6D 00"));
    EXPECT_EQ(journal[2].response, hex("6A 84"));
    for (std::size_t i = 0; i < journal.size(); ++i) EXPECT_EQ(journal[i].command, seen[i].command);

    // Passing nullptr removes the rewrite. Later exchanges are not added to seen and keep their
    // real answers.
    token.rewriteAnswers(nullptr);
    EXPECT_EQ(c.createDirectory(7, levelRules(3)).sw, 0x9000);
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace emulator::test
