// The system-wide card-type file: its lines, its errors, and what the patterns match.

#include "card/card_type_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "card/card_types.h"
#include "card/diagnostics.h"
#include "tests/support/captured_lines.h"
#include "tests/support/scratch_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A full ATR of the built-in UsbToken type, which that type's first pattern must match.
const Bytes kTokenAtr = {0x3B, 0x8A, 0x80, 0x01, 0x5A, 0x4B, 0x56, 0x54,
                         0x4F, 0x4B, 0x45, 0x4E, 0x30, 0x31, 0x16};

class CardTypeFile : public testing::Test {
  protected:
    // Writes in binary mode, so the text reaches the file byte for byte, including a lone carriage
    // return.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    // Reads the file with its error lines captured.
    std::vector<Token::CardType> read(std::vector<std::string>& errors) {
        // Diagnostics are captured during the read; a read must produce only error lines, never
        // progress lines.
        rig::CapturedLines captured;
        auto types = Token::readCardTypeFile(path);
        errors = captured.errors();
        EXPECT_EQ(captured.progress(), std::vector<std::string>{});
        return types;
    }

    rig::ScratchFolder scratch{"zkv-card-types"};
    std::string path = scratch.file("card-types.conf");
};

// One line to parse, with the entry it should give or the error it should print.
struct LineCase {
    const char* what;
    std::string line;
    Bytes atr;  // empty: the line gives no entry
    Bytes mask;
    std::string name;
    std::string problem;  // the error line's text after the file and line, or empty
};

TEST_F(CardTypeFile, Lines) {
    // A line without a mask gets an all-FF mask of the ATR's length. A bad line gives one error
    // and no entry. 68 hex digits make 34 bytes, one past the 33-byte limit.
    const LineCase cases[] = {
        {"exact ATR",
         "3B 8A 80 01 UsbToken",
         {0x3B, 0x8A, 0x80, 0x01},
         {0xFF, 0xFF, 0xFF, 0xFF},
         "UsbToken",
         ""},
        {"digits without blanks, trailing comment",
         "3b8a8001\tUsbToken # a token",
         {0x3B, 0x8A, 0x80, 0x01},
         {0xFF, 0xFF, 0xFF, 0xFF},
         "UsbToken",
         ""},
        {"with a mask",
         "3B 8A 80 00 / FF FF FF 00 UsbToken",
         {0x3B, 0x8A, 0x80, 0x00},
         {0xFF, 0xFF, 0xFF, 0x00},
         "UsbToken",
         ""},
        {"another card type",
         "3B 02 14 50 OtherCard",
         {0x3B, 0x02, 0x14, 0x50},
         {0xFF, 0xFF, 0xFF, 0xFF},
         "OtherCard",
         ""},
        {"comment line", "# 3B 8A 80 01 UsbToken", {}, {}, "", ""},
        {"blank line", "   \t", {}, {}, "", ""},
        {"bad hex", "3B 8G 80 01 UsbToken", {}, {}, "", "the ATR is not hex bytes"},
        {"odd number of digits", "3B 8A 8 UsbToken", {}, {}, "", "the ATR is not hex bytes"},
        {"no ATR", "/ FF UsbToken", {}, {}, "", "the ATR is not hex bytes"},
        {"no name", "3B 8A 80 01", {}, {}, "", "no card-type name after the ATR"},
        {"no name, last digit missing",
         "3B 8A 80 0",
         {},
         {},
         "",
         "no card-type name after the ATR"},
        {"no name after a mask", "3B 8A /FFFF", {}, {}, "", "no card-type name after the ATR"},
        {"carriage return inside the line",
         "3B 8A UsbToken\rOther",
         {},
         {},
         "",
         "the ATR is not hex bytes"},
        {"name alone", "UsbToken", {}, {}, "", "no card-type name after the ATR"},
        {"bad mask", "3B 8A / FF XX UsbToken", {}, {}, "", "the mask is not hex bytes"},
        {"two masks", "3B 8A / FF FF / FF FF UsbToken", {}, {}, "", "the mask is not hex bytes"},
        {"short mask",
         "3B 8A 80 / FF FF UsbToken",
         {},
         {},
         "",
         "the mask and the ATR differ in length"},
        {"ATR of 34 bytes",
         std::string(68, 'A') + " UsbToken",
         {},
         {},
         "",
         "the ATR is longer than 33 bytes"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The case line is the file's second line, sitting between a comment and a valid line, so
        // "3B 00 Last" must come out as the final entry whatever the case line did.
        write("# card types\n" + c.line + "\n3B 00 Last\n");
        std::vector<std::string> errors;
        const auto types = read(errors);
        std::vector<std::string> expectedErrors;
        if (!c.problem.empty()) expectedErrors.push_back("ERROR: " + path + ":2: " + c.problem);
        EXPECT_EQ(errors, expectedErrors);

        // The line after it is read whatever happened to this one.
        ASSERT_EQ(types.size(), c.atr.empty() ? 1u : 2u);
        EXPECT_EQ(types.back().name, "Last");
        if (c.atr.empty()) continue;
        EXPECT_EQ(types[0].name, c.name);
        ASSERT_EQ(types[0].atrs.size(), 1u);
        EXPECT_EQ(types[0].atrs[0].atr, c.atr);
        EXPECT_EQ(types[0].atrs[0].mask, c.mask);
    }
}

// A file that does not exist is not an error: the list is empty and nothing is printed.
TEST_F(CardTypeFile, MissingFileGivesNothingAndSaysNothing) {
    std::vector<std::string> errors;
    EXPECT_TRUE(read(errors).empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CardTypeFile, UnreadableFileIsNamedOnce) {
    // A directory at the path cannot be read as a file, which gives one error naming the path with
    // no line number.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);  // a directory where the file should be
    std::vector<std::string> errors;
    EXPECT_TRUE(read(errors).empty());
    EXPECT_EQ(errors, std::vector<std::string>{"ERROR: " + path + ": cannot be read"});
    ::rmdir(path.c_str());
}

TEST_F(CardTypeFile, EntriesJoinTheBuiltInType) {
    // The UsbToken line masks the last byte. Its pattern joins the built-in UsbToken type instead
    // of making a second type, while "zz" gives the single error and no entry.
    write(
        "3B 8A 80 01 5A 4B 56 54 4F 4B 45 4E 30 31 00 / "
        "FF FF FF FF FF FF FF FF FF FF FF FF FF FF 00 UsbToken\n"
        "3B 02 14 50 OtherCard\n"
        "zz\n");
    rig::CapturedLines captured;
    const auto types = Token::knownCardTypes(path);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].name, "UsbToken");
    EXPECT_EQ(types[0].atrs.size(), 2u);  // the built-in ATR stays
    // The built-in pattern comes first and matches kTokenAtr.
    EXPECT_TRUE(types[0].atrs[0].matches(kTokenAtr.data(), kTokenAtr.size()));
    EXPECT_EQ(types[1].name, "OtherCard");
    EXPECT_EQ(captured.errors().size(), 1u);
}

TEST(AtrPattern, Matches) {
    // The last mask byte F0 compares only the high half of the fourth byte, so 0x10 and 0x1F match
    // but 0x20 does not. An ATR of a different length never matches.
    const Token::AtrPattern pattern{{0x3B, 0x8A, 0x80, 0x10}, {0xFF, 0xFF, 0xFF, 0xF0}};
    struct Case {
        Bytes atr;
        bool matches;
    };
    const Case cases[] = {
        {{0x3B, 0x8A, 0x80, 0x10}, true},  {{0x3B, 0x8A, 0x80, 0x1F}, true},
        {{0x3B, 0x8A, 0x80, 0x20}, false}, {{0x3B, 0x8A, 0x81, 0x10}, false},
        {{0x3B, 0x8A, 0x80}, false},       {{0x3B, 0x8A, 0x80, 0x10, 0x00}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pattern.matches(c.atr.data(), c.atr.size()), c.matches) << c.atr.size();
    }
}

}  // namespace
