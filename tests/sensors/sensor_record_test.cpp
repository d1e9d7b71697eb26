// The record's byte layout, the word table, the sensor IDs and their decoding rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_words.h"

namespace {

// Word n occupies bytes 4n to 4n+3, least significant first. Word 4 starts at byte 16, so 120
// (0x78) lands there. Word 29 covers bytes 116 to 119, and 1.5F has the bits 0x3FC00000, which
// leave C0 3F in the top two bytes. Word 60 covers bytes 240 to 243, and -7 in two's complement is
// F9 FF FF FF.
TEST(SensorRecordTest, WordsAreLittleEndianAtFourTimesTheirNumber) {
    SensorRecord record;
    record.setIntWord(4, 120);
    record.setFloatWord(29, 1.5F);
    record.setIntWord(60, -7);

    // Every other byte stays zero, so the comparison also proves that each setter touched only its
    // own four bytes.
    SensorRecord::Bytes expected{};
    expected[16] = 0x78;
    expected[118] = 0xC0;
    expected[119] = 0x3F;
    expected[240] = 0xF9;
    expected[241] = expected[242] = expected[243] = 0xFF;
    EXPECT_EQ(record.bytes(), expected);

    const SensorRecord read(expected);
    EXPECT_EQ(read.intWord(4), 120);
    EXPECT_EQ(read.floatWord(29), 1.5F);
    EXPECT_EQ(read.intWord(60), -7);
    // wordBits gives the raw 32 bits of any word; for a float word that is its IEEE 754 pattern,
    // not a converted integer.
    EXPECT_EQ(read.wordBits(29), 0x3FC00000U);
}

// Word numbers run from 0 to 84, which is 340 bytes. Reads, writes and the kind lookup all throw
// std::out_of_range just past either end.
TEST(SensorRecordTest, WordNumbersOutsideTheRecordAreRefused) {
    SensorRecord record;
    EXPECT_THROW(record.intWord(85), std::out_of_range);
    EXPECT_THROW(record.setFloatWord(-1, 1.0F), std::out_of_range);
    EXPECT_THROW(KindOfWord(85), std::out_of_range);
}

TEST(SensorWordsTest, KindsFollowTheWordNumber) {
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        // The table is indexed by word number, so each entry's own number must equal its position.
        const SensorWord& entry = kSensorWords[static_cast<std::size_t>(word)];
        EXPECT_EQ(entry.number, word);
        // Words 29 to 59 are floats, and words 2, 8 and 14 are flags. Everything else is an
        // integer, including word 60 that the first test writes with setIntWord.
        const WordKind expected = word >= 29 && word <= 59                 ? WordKind::Float
                                  : (word == 2 || word == 8 || word == 14) ? WordKind::Flag
                                                                           : WordKind::Integer;
        EXPECT_EQ(KindOfWord(word), expected) << word;
    }
}

// Each page numbers its labels without gaps or repeats (page 4 skips 12), and only the words
// without a control (0, 1, 19, 64 to 84) are on no page.
TEST(SensorWordsTest, EveryPageNumbersItsLabelsInOrder) {
    // A label is the number that starts a caption. A failed set insert means a page repeats one of
    // its labels.
    std::map<EditorPage, std::set<int>> positions;
    for (const SensorWord& entry : kSensorWords) {
        if (entry.page == EditorPage::None) {
            EXPECT_TRUE(entry.number <= 1 || entry.number == 19 || entry.number >= 64)
                << entry.number;
            EXPECT_TRUE(entry.name.empty() && entry.caption.empty()) << entry.number;
            continue;
        }
        EXPECT_NE(entry.caption.find(entry.name), std::string_view::npos) << entry.number;
        // stoi reads the leading number of the caption, so "20. ZonePor" gives label 20.
        const int position = std::stoi(std::string(entry.caption));
        EXPECT_TRUE(positions[entry.page].insert(position).second) << entry.caption;
    }
    auto range = [](int first, int last) {
        std::set<int> numbers;
        for (int n = first; n <= last; ++n) numbers.insert(n);
        return numbers;
    };
    // The Extra page holds 18 labels, 1 to 19 without 12. That matches its 18 words, 46 to 63.
    std::set<int> extra = range(1, 19);
    extra.erase(12);
    EXPECT_EQ(positions[EditorPage::Setup], range(1, 12));
    EXPECT_EQ(positions[EditorPage::System], range(1, 5));
    EXPECT_EQ(positions[EditorPage::Tuning], range(1, 26));
    EXPECT_EQ(positions[EditorPage::Extra], extra);
    // Word 27 carries label 20, and it appears 20th in the Tuning list below.
    EXPECT_EQ(kSensorWords[27].caption, "20. ZonePor");
    EXPECT_EQ(EditorPageTitle(EditorPage::Tuning), "Настроечные");
}

// Pages are ordered by label, not by word number. That is why 25 and 26 come before 23 and 24 on
// Tuning.
TEST(SensorWordsTest, EachEditorPageListsItsWordsInTheOrderOfTheirLabels) {
    EXPECT_EQ(WordsOnEditorPage(EditorPage::Setup),
              (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(WordsOnEditorPage(EditorPage::System), (std::vector<int>{14, 15, 16, 17, 18}));
    EXPECT_EQ(WordsOnEditorPage(EditorPage::Tuning),
              (std::vector<int>{20, 21, 22, 25, 26, 23, 24, 29, 30, 31, 32, 33, 34,
                                35, 36, 28, 37, 38, 39, 27, 40, 41, 42, 43, 44, 45}));
    std::vector<int> extra;
    for (int word = 46; word <= 63; ++word) extra.push_back(word);
    EXPECT_EQ(WordsOnEditorPage(EditorPage::Extra), extra);
    // The None page lists nothing, even though words 0, 1, 19 and 64 to 84 carry it.
    EXPECT_TRUE(WordsOnEditorPage(EditorPage::None).empty());
}

// Expected results for one ID: the designation under each rule, plus the two display strings.
struct DecodeCase {
    SensorId id;
    SensorDesignation listRule;
    SensorDesignation editorRule;
    const char* listLine;
    const char* tankName;
};

class SensorIdTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(SensorIdTest, DecodesByBothRules) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeByListRule(c.id), c.listRule);
    EXPECT_EQ(DecodeByEditorRule(c.id), c.editorRule);
    EXPECT_EQ(SensorListLine(c.id), c.listLine);
    EXPECT_EQ(SensorTankName(c.id), c.tankName);
}

constexpr auto k00 = SensorType::Zkv700_00;
constexpr auto k22 = SensorType::Zkv700_22;

INSTANTIATE_TEST_SUITE_P(
    Ids, SensorIdTest,
    testing::Values(DecodeCase{0x1001, {k00, 1}, {k00, 1}, "ЗКВ700.00", "1 (ЗКВ700.00)"},
                    DecodeCase{0x2000, {k22, 1}, {k22, 1}, "1 - ЗКВ700.22", "1 (ЗКВ700.22)"},
                    DecodeCase{0x2002, {k22, 3}, {k22, 3}, "3 - ЗКВ700.22", "3 (ЗКВ700.22)"},
                    DecodeCase{0x200F, {k22, 16}, {k22, 16}, "16 - ЗКВ700.22", "16 (ЗКВ700.22)"},
                    // Foreign IDs: the rules disagree.
                    DecodeCase{0x0500,
                               {k22, 0x0500 - 8191},
                               {k00, 0x0500 - 4096},
                               "-6911 - ЗКВ700.22",
                               "-2816 (ЗКВ700.00)"},
                    DecodeCase{
                        0x1FFF, {k22, 0}, {k00, 4095}, "0 - ЗКВ700.22", "4095 (ЗКВ700.00)"}));

// The probes sit just outside both valid ranges: 0x1000 and 0x1002 around 0x1001, and 0x1FFF and
// 0x2010 around 0x2000 to 0x200F.
TEST(SensorIdTest, SeventeenValidIdsAscending) {
    const auto& ids = ValidSensorIds();
    EXPECT_EQ(ids.front(), 0x1001);
    EXPECT_EQ(ids.back(), 0x200F);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (const SensorId id : {0x1001, 0x2000, 0x2007, 0x200F}) EXPECT_TRUE(IsValidSensorId(id));
    for (const SensorId id : {0x0000, 0x1000, 0x1002, 0x1FFF, 0x2010, 0xFFFF}) {
        EXPECT_FALSE(IsValidSensorId(id)) << id;
    }
}

}  // namespace
