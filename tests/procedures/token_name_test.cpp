// Reading and writing the token's name file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "card/apdu.h"
#include "card/token_procedures.h"
#include "tests/procedures/connected_token.h"
#include "tests/support/byte_text.h"

namespace {

using emulator::Bytes;
using proctest::ConnectedToken;
using proctest::nameFile;
using proctest::withFile1000;
using Lines = std::vector<std::string>;

// The buffer is filled with this byte and gets kGuard extra bytes past the size passed in. A
// changed guard byte means getTokenName wrote beyond that size.
constexpr char kCanary = 0x7F;
constexpr std::size_t kGuard = 8;

// Only READ BINARY commands (instruction B0) are kept, as hex, so the chunk sizes and offsets can
// be compared without the SELECTs.
Lines readCommands(ConnectedToken& t) {
    Lines reads;
    for (const Bytes& c : t.commands()) {
        if (c.size() >= 2 && c[1] == 0xB0) reads.push_back(rig::hexText(c));
    }
    return reads;
}

// Returns true if any command since the last login() or clearJournal() had this instruction byte.
bool sentIns(ConnectedToken& t, std::uint8_t ins) {
    for (const Bytes& c : t.commands()) {
        if (c.size() >= 2 && c[1] == ins) return true;
    }
    return false;
}

// nullopt gives a ready token without file 1000. Any other value gives file 1000 holding exactly
// those bytes.
emulator::TokenState stateWith(const std::optional<Bytes>& file) {
    return file ? withFile1000(*file) : emulator::TokenState::ready(0x5151);
}

const emulator::Path kNameFile = {0x0000, 0x0000, 0x1000};

struct GetCase {
    const char* what;
    std::optional<Bytes> file;
    std::size_t bufferSize;
    std::string expected;
    Lines reads;
};

TEST(GetTokenName, NamesPlaceholdersAndPieces) {
    const std::string chars29(29, 'a');
    const std::string chars45(45, 'b');
    const std::string chars255(255, 'c');
    // nameFile(1,0,"Alpha") is 2+2+1+5 = 10 bytes, read as 0A. Only versions 1.0 and 0.7 give a
    // name. A 4-byte file is not read at all. The 300-byte file (5+255+40) is read as 256 (Le 00)
    // and then 2C from offset 0100, and the 60-byte buffer gets 59 characters plus the terminator.
    const std::vector<GetCase> cases = {
        {"no name file", std::nullopt, 30, "<Unnamed>", {}},
        {"version 1.0", nameFile(1, 0, "Alpha"), 30, "Alpha", {"00 B0 00 00 0A"}},
        {"version 0.7", nameFile(0, 7, "Old"), 30, "Old", {"00 B0 00 00 08"}},
        {"version 1.1", nameFile(1, 1, "Alpha"), 30, "<Unnamed>", {"00 B0 00 00 0A"}},
        {"version 2.0", nameFile(2, 0, "Alpha"), 30, "<Unnamed>", {"00 B0 00 00 0A"}},
        {"other magic", Bytes{'T', 'X', 1, 0, 1, 'A'}, 30, "<Unnamed>", {"00 B0 00 00 06"}},
        {"header only, 4 bytes", Bytes{'T', 'N', 1, 0}, 30, "<Unnamed>", {}},
        {"length beyond the file",
         Bytes{'T', 'N', 1, 0, 3, 'A', 'B'},
         30,
         "<Unnamed>",
         {"00 B0 00 00 07"}},
        {"300-byte file read in 256 and 44",
         nameFile(1, 0, chars255, 40),
         60,
         chars255.substr(0, 59),
         {"00 B0 00 00 00", "00 B0 01 00 2C"}},
        {"29 characters into 30 bytes", nameFile(1, 0, chars29), 30, chars29, {"00 B0 00 00 22"}},
        {"45 characters into 30 bytes",
         nameFile(1, 0, chars45),
         30,
         chars45.substr(0, 29),
         {"00 B0 00 00 32"}},
        {"empty name", nameFile(1, 0, ""), 30, "", {"00 B0 00 00 05"}},
        {"name ends at a zero byte",
         nameFile(1, 0, std::string("AB\0CD", 5)),
         30,
         "AB",
         {"00 B0 00 00 0A"}},
        {"Windows-1251 bytes unchanged",
         nameFile(1, 0, "\xD2\xEE\xEA\xE5\xED"),
         30,
         "\xD2\xEE\xEA\xE5\xED",
         {"00 B0 00 00 0A"}},
        {"placeholder in a small buffer", std::nullopt, 5, "<Unn", {}},
        {"buffer of one byte", nameFile(1, 0, "Alpha"), 1, "", {"00 B0 00 00 0A"}},
        {"buffer of no bytes", nameFile(1, 0, "Alpha"), 0, "", {"00 B0 00 00 0A"}},
    };

    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectedToken t(0, stateWith(c.file));
        // The canary fills the guard as well as the visible part, so unwritten bytes of the buffer
        // stay recognisable.
        std::vector<char> buffer(c.bufferSize + kGuard, kCanary);
        LONG error = -1;
        std::uint16_t statusWord = 0;
        EXPECT_TRUE(
            Token::getTokenName(t.card(), buffer.data(), c.bufferSize, &error, &statusWord));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(statusWord, 0x9000);
        EXPECT_EQ(readCommands(t), c.reads);

        // The guard starts at bufferSize and must be intact in every case, including a size of
        // zero.
        for (std::size_t i = c.bufferSize; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], kCanary) << "written past the buffer at " << i;
        }
        // With a zero-size buffer there is no room even for a terminator, so only the guard is
        // checked.
        if (c.bufferSize == 0) continue;
        // strnlen stops at bufferSize, so a missing terminator gives a length equal to the size
        // and fails the next check.
        const std::size_t length = strnlen(buffer.data(), c.bufferSize);
        ASSERT_LT(length, c.bufferSize) << "no terminator inside the buffer";
        EXPECT_EQ(std::string(buffer.data(), length), c.expected);
        // When the placeholder is returned, every byte after its end must be zero, not just the
        // one terminator.
        if (c.expected.rfind("<Unn", 0) == 0) {
            for (std::size_t i = length; i < c.bufferSize; ++i) EXPECT_EQ(buffer[i], 0);
        }
    }
}

TEST(GetTokenName, AnswerWithoutDataEndsTheReading) {
    // The token's current file is a 10-byte name file, but the SELECT answer claims 20 bytes:
    // the second READ BINARY is answered 9000 without data.
    ConnectedToken t(0, withFile1000(nameFile(1, 0, "Alpha")));
    // This path is sent by hand so that file 1000 is current before the answer of the next command
    // is replaced.
    const std::uint8_t path[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    Token::SelectParams params;
    params.p1 = 0x08;
    params.p2 = 0x04;
    params.dataLength = sizeof path;
    params.data = path;
    Token::SelectFileApdu select(params);
    ASSERT_EQ(select.transmit(t.card()), SCARD_S_SUCCESS);
    ASSERT_EQ(select.statusWord(), 0x9000);

    // The encoded description claims 20 bytes, and 90 00 is appended so that the procedure's own
    // SELECT appears to succeed.
    const auto description = Token::FileInfo(0x1000, Token::AccessRules(1), 20).encode();
    Bytes claimed(description.begin(), description.end());
    claimed.push_back(0x90);
    claimed.push_back(0x00);
    t.token().answerNextCommandWith(claimed);
    // Clearing here keeps the hand-made SELECT out of readCommands. The first read asks for 14
    // (20) and gets the real 10 bytes, so the second starts at 0A for the 0A that are left.
    t.token().clearJournal();

    char buffer[30];
    EXPECT_TRUE(Token::getTokenName(t.card(), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "<Unnamed>");
    EXPECT_EQ(readCommands(t), (Lines{"00 B0 00 00 14", "00 B0 00 0A 0A"}));
}

TEST(GetTokenName, UnreadableFileDescriptionGivesTheLockBack) {
    ConnectedToken t(0, withFile1000(nameFile(1, 0, "Alpha")));
    // The procedure's SELECT gets this answer, which its description parser rejects.
    t.token().answerNextCommandWith({0x62, 0x04, 0x82, 0x02, 0x38, 0x00, 0x90, 0x00});
    char buffer[30];
    // BadBuffer escapes getTokenName, yet the lock the call took must be released, which depth 0
    // shows.
    EXPECT_THROW(Token::getTokenName(t.card(), buffer, sizeof buffer), Token::BadBuffer);
    EXPECT_EQ(t.card().lockDepth(), 0u);
}

TEST(GetTokenName, RefusedSelectStopsWithItsStatusWord) {
    ConnectedToken t(0, withFile1000(nameFile(1, 0, "Alpha")));
    // A refused SELECT ends the call with false, error 0 and this status word, and the buffer
    // keeps its earlier text.
    t.token().answerNextCommandWith({0x6A, 0x86});
    char buffer[30] = "untouched";
    LONG error = -1;
    std::uint16_t statusWord = 0;
    EXPECT_FALSE(Token::getTokenName(t.card(), buffer, sizeof buffer, &error, &statusWord));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(statusWord, 0x6A86);
    EXPECT_STREQ(buffer, "untouched");
}

// Each case gives the starting content of file 1000, the name to write, whether the user logs in,
// and the result, error and status word expected back.
struct SetCase {
    const char* what;
    std::optional<Bytes> existing;
    std::string name;
    bool userLogin;
    bool result;
    LONG error;
    std::uint16_t statusWord;
};

TEST(SetTokenName, WritesOrLeavesTheNameFile) {
    const std::string chars29(29, 'n');
    const std::string chars255(255, 'm');
    const std::string chars256(256, 'x');
    const Bytes foreign = {'H', 'E', 'L', 'L', 'O', ' ', 'W', 'O', 'R', 'L', 'D', '!'};
    // A zero header followed by a nonzero byte is not all zeros, so it is not accepted as an
    // interrupted write.
    Bytes zeroHeaderThenData(14, 0);
    zeroHeaderThenData[9] = 'x';
    // A file is replaced only if it is absent, a 1.0 or 0.7 name file, or all zeros from 5 to 260
    // bytes long (5 header bytes plus up to 255 characters). Anything else is refused with 6A89.
    // 256 characters do not fit the one length byte and give SCARD_E_INVALID_PARAMETER.
    const std::vector<SetCase> cases = {
        {"no name file yet", std::nullopt, "Beta", true, true, 0, 0x9000},
        {"replaces a version 1.0 name", nameFile(1, 0, "Old"), "Beta", true, true, 0, 0x9000},
        {"replaces a version 0.7 name", nameFile(0, 7, "Old"), "Beta", true, true, 0, 0x9000},
        {"empty name writes the header alone", nameFile(1, 0, "Old"), "", true, true, 0, 0x9000},
        {"29 characters", std::nullopt, chars29, true, true, 0, 0x9000},
        {"255 characters", std::nullopt, chars255, true, true, 0, 0x9000},
        {"256 characters refused before anything is sent", nameFile(1, 0, "Old"), chars256, true,
         false, SCARD_E_INVALID_PARAMETER, 0x9000},
        {"foreign 12-byte file", foreign, "Beta", true, false, 0, 0x6A89},
        {"interrupted write: 14 zero bytes", Bytes(14, 0), "Beta", true, true, 0, 0x9000},
        {"interrupted write of an empty name: 5 zero bytes", Bytes(5, 0), "Beta", true, true, 0,
         0x9000},
        {"interrupted write of 255 characters: 260 zero bytes", Bytes(260, 0), "Beta", true, true,
         0, 0x9000},
        {"zero bytes beyond the largest name file", Bytes(261, 0), "Beta", true, false, 0, 0x6A89},
        {"zero header before other bytes", zeroHeaderThenData, "Beta", true, false, 0, 0x6A89},
        {"zero header, shorter than a name file", Bytes(4, 0), "Beta", true, false, 0, 0x6A89},
        {"foreign file shorter than a header", Bytes{'T', 'N'}, "Beta", true, false, 0, 0x6A89},
        {"name file of version 2.0", nameFile(2, 0, "Old"), "Beta", true, false, 0, 0x6A89},
        {"without user login the old name stays", nameFile(1, 0, "Old"), "Beta", false, false, 0,
         0x6982},
    };

    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectedToken t(0, stateWith(c.existing));
        if (c.userLogin) t.login(emulator::kUserPin, emulator::kProgramUserPin);

        LONG error = -1;
        std::uint16_t statusWord = 0;
        EXPECT_EQ(Token::setTokenName(t.card(), c.name.c_str(), &error, &statusWord), c.result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(statusWord, c.statusWord);
        // Every case, success or refusal, must release the procedure's lock.
        EXPECT_EQ(t.card().lockDepth(), 0u);

        // On success the file must equal a fresh 1.0 name file and read back through getTokenName.
        // On failure it must equal what was there before, including still being absent.
        if (c.result) {
            EXPECT_EQ(t.token().fileContents(kNameFile), nameFile(1, 0, c.name));
            std::vector<char> buffer(300);
            EXPECT_TRUE(Token::getTokenName(t.card(), buffer.data(), buffer.size()));
            EXPECT_EQ(std::string(buffer.data()), c.name);
        } else {
            EXPECT_EQ(t.token().fileContents(kNameFile), c.existing);
        }
        // Content and argument refusals must happen before any DELETE FILE (E4), so the old file
        // is not removed first.
        if (c.statusWord == 0x6A89 || c.error != 0) {
            EXPECT_FALSE(sentIns(t, 0xE4)) << "a DELETE FILE was sent";
        }
        // An invalid argument is rejected before the card is used at all.
        if (c.error != 0) {
            EXPECT_TRUE(t.commands().empty());
        }
    }
}

// Replacing "Old" by "Beta" must select the directory by path, select 1000, read its 4-byte
// header, delete it and create it anew. The header, the length byte at offset 4 and the name at
// offset 5 are then written separately.
TEST(SetTokenName, CommandByCommand) {
    ConnectedToken t(0, withFile1000(nameFile(1, 0, "Old")));
    t.login(emulator::kUserPin, emulator::kProgramUserPin);
    ASSERT_TRUE(Token::setTokenName(t.card(), "Beta"));

    // This builds the 40-byte rule block that follows 86 28: an 8-byte head, seven 4-byte rules
    // where rules 1 and 6 are 02 00 00 00, and 4 closing zero bytes.
    std::string levelOneRules = "42 00 01 00 00 00 00 01";
    for (int rule = 0; rule < 7; ++rule)
        levelOneRules += rule == 1 || rule == 6 ? " 02 00 00 00" : " 00 00 00 00";
    levelOneRules += " 00 00 00 00";
    Lines sent;
    for (const Bytes& c : t.commands()) sent.push_back(rig::hexText(c));
    EXPECT_EQ(sent,
              (Lines{
                  "00 A4 08 04 04 00 00 00 00",
                  "00 A4 02 04 02 00 10",
                  "00 B0 00 00 04",
                  "00 E4 00 00 02 00 10",
                  "00 E0 00 00 38 62 36 80 02 09 00 82 02 01 00 83 02 00 10 86 28 " + levelOneRules,
                  "00 D6 00 00 04 54 4E 01 00",
                  "00 D6 00 04 01 04",
                  "00 D6 00 05 04 42 65 74 61",
              }));
}

}  // namespace
