// The backup document without tokens: every word survives to the bit, and a damaged document
// is refused with a line that names the place.

#include "app/companion/backup_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/companion/companion_error.h"

namespace {

// Each word holds a value that a lossy text round trip would change. Examples are INT32_MIN, a
// flag of 7 and -0.0, which differs from 0.0 only in its sign bit. Word 31 holds a NaN with a
// payload, set by its bits. Others hold infinity, the smallest denormal and the largest float.
// 16777217.0f is stored as 16777216, since floats above 2^24 are spaced by 2.
SensorRecord specialRecord() {
    SensorRecord record;
    record.setIntWord(0, std::numeric_limits<std::int32_t>::min());
    record.setIntWord(2, 7);  // a flag that is neither 0 nor 1
    record.setIntWord(84, -1);
    record.setFloatWord(29, 0.1f);
    record.setFloatWord(30, -0.0f);
    record.setWordBits(31, 0x7FC01234);  // not-a-number with a payload
    record.setFloatWord(32, -std::numeric_limits<float>::infinity());
    record.setFloatWord(33, std::numeric_limits<float>::denorm_min());
    record.setFloatWord(34, std::numeric_limits<float>::max());
    record.setFloatWord(35, 16777217.0f);
    return record;
}

// Board 5 carries the special record (0x1001) and an all-zero default record (0x2000), both 340
// bytes with no tail. Board 65533 has no sensors. The name is not ASCII.
TokenImage sampleImage() {
    TokenImage image;
    image.tokenId = 0x0A0B0C0D;
    image.name = "Цех №2";
    image.boards = {{5, {{0x1001, specialRecord(), 340, {}}, {0x2000, SensorRecord(), 340, {}}}},
                    {65533, {}}};
    return image;
}

// The round trip goes through the JSON text itself, not just the Json value, so number formatting
// is part of what is checked.
TEST(BackupDocument, EveryWordSurvivesTheTextToTheBit) {
    const TokenImage image = sampleImage();
    const std::string text = JsonText(BackupToJson(image));
    const TokenImage read = BackupFromJson(Json::parse(text), "backup.json");
    EXPECT_EQ(read.name, image.name);
    EXPECT_EQ(read.boards, image.boards);
    EXPECT_EQ(read.tokenId, image.tokenId);  // where it came from; never written to a token
    // People read it too: one line per word, names beside the numbers.
    EXPECT_NE(text.find("\"29\": {\"name\": \"vAir\", \"float\": 0.1, \"bits\": \"3DCCCCCD\"}"),
              std::string::npos);
    EXPECT_NE(text.find("\"31\": {\"name\": \"vOil2\", \"float\": null, \"bits\": \"7FC01234\"}"),
              std::string::npos);
}

struct DamageCase {
    const char* name;
    std::function<void(Json&)> damage;
    const char* complaint;
};

// Board 0, sensor 0 of sampleImage: sensor 0x1001 on board 5, which holds the special record.
Json& firstSensor(Json& document) {
    return document["boards"][0]["sensors"][0];
}

// Parameters are keyed by the word number as a decimal string.
Json& word(Json& document, const char* number) {
    return firstSensor(document)["parameters"][number];
}

// Covers file sizes other than 340. The longer file is 340 record bytes plus a 60-byte tail, 400
// in all. The shorter one is 100 bytes, words 0 to 24, so word 24 (77) is its last. The image also
// has no name.
TEST(BackupDocument, FileSizesAndTheBytesPastARecordSurvive) {
    TokenImage image;
    image.name.reset();
    SensorImage longer{0x2001, specialRecord(), 400, std::vector<std::uint8_t>(60, 0xA5)};
    SensorRecord start;
    start.setIntWord(24, 77);
    SensorImage shorter{0x2002, start, 100, {}};
    image.boards = {{5, {longer, shorter}}};
    const TokenImage read = BackupFromJson(BackupToJson(image), "backup.json");
    EXPECT_FALSE(read.name.has_value());
    EXPECT_EQ(read.boards, image.boards);
    EXPECT_EQ(read.boards[0].sensors[0].fileBytes().size(), 400u);
}

// Each case damages one spot of a fresh document. It must be refused with a CompanionError of
// status File, whose message starts with the file name and contains the expected complaint.
TEST(BackupDocument, DamageIsRefusedWithALineNamingThePlace) {
    const DamageCase cases[] = {
        {"other format", [](Json& d) { d["format"] = "zkv-virtual-token"; },
         "not a backup document"},
        {"newer version", [](Json& d) { d["version"] = 3; }, "version 3 is not supported"},
        {"token ID not one", [](Json& d) { d["tokenId"] = "0x0A0B0C"; }, "\"tokenId\" is not"},
        {"no name", [](Json& d) { d.erase("name"); }, "\"name\" is missing"},
        {"name too long", [](Json& d) { d["name"] = std::string(31, 'x'); }, "longer than 30"},
        {"no name in the first version",
         [](Json& d) {
             // A version-1 document with a null name is refused as not being a text.
             d["version"] = 1;
             d["name"] = nullptr;
         },
         "\"name\" is not a text"},
        {"size missing", [](Json& d) { firstSensor(d).erase("size"); },
         "board 5, sensor 0x1001: \"size\" is missing"},
        {"size beyond a file's", [](Json& d) { firstSensor(d)["size"] = 65536; },
         "\"size\" is not a file size"},
        {"longer file without its tail", [](Json& d) { firstSensor(d)["size"] = 400; },
         "\"tail\" is missing"},
        {"tail of another length",
         [](Json& d) {
             // 342 bytes leaves a 2-byte tail past the 340-byte record, but "00" is one byte.
             firstSensor(d)["size"] = 342;
             firstSensor(d)["tail"] = "00";
         },
         "\"tail\" is not 2 bytes in hexadecimal"},
        {"tail of a record-sized file", [](Json& d) { firstSensor(d)["tail"] = "00"; },
         "\"tail\" given for a file of at most 340 bytes"},
        {"words past a short file's end", [](Json& d) { firstSensor(d)["size"] = 100; },
         "parameters past the file's size of 100 bytes are not 0"},
        {"name a token cannot hold", [](Json& d) { d["name"] = "日本"; }, "cannot hold"},
        {"token's own directory as board", [](Json& d) { d["boards"][0]["number"] = 0x3F00; },
         "board number 16128 is not a board number"},
        {"board twice", [](Json& d) { d["boards"][1]["number"] = 5; },
         "board 5: the board is listed twice"},
        {"sensor ID without 0x", [](Json& d) { firstSensor(d)["id"] = "1001"; },
         "board 5: sensor ID \"1001\" is not a sensor ID"},
        {"sensor twice", [](Json& d) { d["boards"][0]["sensors"][1]["id"] = "0x1001"; },
         "board 5, sensor 0x1001: the sensor is listed twice"},
        {"word missing", [](Json& d) { firstSensor(d)["parameters"].erase("40"); },
         "board 5, sensor 0x1001: the sensor has 84 parameters instead of 85"},
        {"word renamed",
         [](Json& d) {
             Json& parameters = firstSensor(d)["parameters"];
             // Word 40 is moved to 85, so the count stays at 85 and the complaint names the
             // missing 40 instead.
             parameters["85"] = parameters["40"];
             parameters.erase("40");
         },
         "board 5, sensor 0x1001, word 40: \"40\" is missing"},
        {"integer beyond 32 bits", [](Json& d) { word(d, "60")["integer"] = 2147483648LL; },
         "word 60: \"integer\" is not a 32-bit integer"},
        {"integer with a fraction", [](Json& d) { word(d, "4")["integer"] = 1.5; },
         "word 4: \"integer\" is not a 32-bit integer"},
        {"flag as integer",
         [](Json& d) {
             // Word 2 is a flag and is read under the key "flag", so a word given only "integer"
             // is refused.
             word(d, "2") = {{"integer", 1}};
         },
         "word 2: \"flag\" is missing"},
        {"bits not hexadecimal", [](Json& d) { word(d, "29")["bits"] = "3DCCCCCZ"; },
         "word 29: \"bits\" is not 8 hexadecimal digits"},
        {"value edited, bits not", [](Json& d) { word(d, "29")["float"] = 0.2; },
         "word 29: \"float\" 0.2 disagrees with \"bits\" 3DCCCCCD"},
        {"finite bits without a value", [](Json& d) { word(d, "29")["float"] = nullptr; },
         "word 29: \"float\" null disagrees"},
    };
    for (const DamageCase& damage : cases) {
        SCOPED_TRACE(damage.name);
        // Rebuilt for each case so that the damages never add up.
        Json document = BackupToJson(sampleImage());
        damage.damage(document);
        try {
            BackupFromJson(document, "backup.json");
            ADD_FAILURE() << "accepted";
        } catch (const CompanionError& e) {
            EXPECT_EQ(e.status(), ExitStatus::File);
            const std::string line = e.what();
            // rfind with position 0 only matches at the start, so this asserts a prefix.
            EXPECT_EQ(line.rfind("backup.json: ", 0), 0u) << line;
            EXPECT_NE(line.find(damage.complaint), std::string::npos) << line;
        }
    }
}

}  // namespace
