// Comparing two token images without tokens.

#include "app/companion/image_diff.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Tests CompareImages and DescribeDifference on TokenImage values in memory, with no tokens.
// baseImage gives both sides identical content, and each case applies one change to side b.
// Exactly one difference must come out, described with side a labelled x and side b labelled y. A
// last test shows that a differing token ID alone is no difference.
TokenImage baseImage() {
    SensorRecord record;
    record.setFloatWord(29, 1.5f);
    record.setWordBits(31, 0x7FC00000);
    record.setIntWord(4, 120);
    TokenImage image;
    image.tokenId = 1;
    image.name = "A";
    // Board 5 holds two sensors with the same record and a size of 340. Board 7 is empty, so
    // dropping or adding a board involves no sensor data.
    image.boards = {{5, {{0x1001, record, 340, {}}, {0x2000, record, 340, {}}}}, {7, {}}};
    return image;
}

struct ChangeCase {
    const char* name;
    std::function<void(TokenImage&)> change;  // applied to side b
    const char* line;                         // the one line expected
};

TEST(ImageDiff, EachKindOfChangeGivesOneLine) {
    // The not-a-number case shows that words compare by their bits: two not-a-numbers with
    // different payloads still count as a change, and both are printed with their bits.
    const ChangeCase cases[] = {
        {"name", [](TokenImage& b) { b.name = "B"; }, "name: \"A\" -> \"B\""},
        {"board only in a", [](TokenImage& b) { b.boards.pop_back(); }, "board 7: only in x"},
        {"board only in b",
         [](TokenImage& b) {
             b.boards.push_back({9, {}});
         },
         "board 9: only in y"},
        {"sensor only in a", [](TokenImage& b) { b.boards[0].sensors.pop_back(); },
         "board 5, sensor 0x2000: only in x"},
        {"integer word", [](TokenImage& b) { b.boards[0].sensors[0].record.setIntWord(4, -7); },
         "board 5, sensor 0x1001, word 4 LengthSensor: 120 -> -7"},
        {"float word", [](TokenImage& b) { b.boards[0].sensors[1].record.setFloatWord(29, 0.1f); },
         "board 5, sensor 0x2000, word 29 vAir: 1.5 -> 0.1"},
        {"not-a-number payload",
         [](TokenImage& b) { b.boards[0].sensors[0].record.setWordBits(31, 0x7FC00001); },
         "board 5, sensor 0x1001, word 31 vOil2: nan (bits 7FC00000) -> nan (bits 7FC00001)"},
        {"word without a name",
         [](TokenImage& b) { b.boards[0].sensors[0].record.setIntWord(70, 3); },
         "board 5, sensor 0x1001, word 70: 0 -> 3"},
    };
    const TokenImage a = baseImage();
    for (const ChangeCase& change : cases) {
        SCOPED_TRACE(change.name);
        TokenImage b = baseImage();
        change.change(b);
        const std::vector<ImageDifference> differences = CompareImages(a, b);
        ASSERT_EQ(differences.size(), 1u);
        // The labels x and y passed here are the names that appear in the expected lines for sides
        // a and b.
        EXPECT_EQ(DescribeDifference(differences[0], "x", "y"), change.line);
    }
}

// Only the token ID differs, and CompareImages must report nothing.
TEST(ImageDiff, TokenIdsAreNoDifference) {
    TokenImage b = baseImage();
    b.tokenId = 2;
    EXPECT_TRUE(CompareImages(baseImage(), b).empty());
}

}  // namespace
