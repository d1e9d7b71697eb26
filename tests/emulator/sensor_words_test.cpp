// Setting words of a sensor parameter record from "N=V,..." text.

#include "emulator/sensor_words.h"

#include <gtest/gtest.h>

#include "emulator/token_state.h"
#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// Word n occupies bytes 4n to 4n+3 of the record.
Bytes wordBytes(const Bytes& record, int word) {
    return Bytes(record.begin() + word * 4, record.begin() + word * 4 + 4);
}

// Integers are stored as 32-bit little-endian: 120 gives 78 00 00 00, -1 gives FF FF FF FF, and
// 2147483647 gives FF FF FF 7F. Words 29 and 59 take floats, so 1.5 is stored as its 32-bit float
// bytes 00 00 C0 3F. Word 4 refuses 1.5 in the next test.
TEST(SensorWords, IntegersAndFloatsGoInLittleEndianByWordNumber) {
    Bytes record(kSensorRecordSize, 0);
    setSensorWords(record, "4=120,29=1.5,2=-1,59=-2e-3,84=2147483647,0=0");
    EXPECT_EQ(wordBytes(record, 4), hex("78 00 00 00"));
    EXPECT_EQ(wordBytes(record, 29), hex("00 00 C0 3F"));
    EXPECT_EQ(wordBytes(record, 2), hex("FF FF FF FF"));
    EXPECT_EQ(wordBytes(record, 59), hex("6F 12 03 BB"));
    EXPECT_EQ(wordBytes(record, 84), hex("FF FF FF 7F"));
    // Zeroes the six written words. Everything else must still be zero, so no other word was
    // touched.
    Bytes untouched = record;
    for (int word : {0, 2, 4, 29, 59, 84})
        std::fill_n(untouched.begin() + word * 4, 4, std::uint8_t{0});
    EXPECT_EQ(untouched, Bytes(kSensorRecordSize, 0));
}

// Each bad text follows a valid "2=7,". A refusal must undo that first word too, so the record
// keeps its 0x11 filling. The cases include word numbers outside 0 to 84, the 32-bit limits
// crossed on both sides, repeats, and empty or trailing entries.
TEST(SensorWords, BadEntriesLeaveTheRecordAlone) {
    const std::vector<std::string> cases = {
        "",         "4",     "=5",     "85=1",    "-1=1",          "4=1.5",
        "4=",       "4=12a", "29=abc", "29=inf",  "4=2147483648",  "4=1,4=2",
        "4=1,,5=2", "4=1,",  "x=1",    "29=1,5e", "4=-2147483649",
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words);
        Bytes record(kSensorRecordSize, 0x11);
        EXPECT_THROW(setSensorWords(record, "2=7," + words), std::invalid_argument);
        EXPECT_EQ(record, Bytes(kSensorRecordSize, 0x11));
    }
}

}  // namespace
}  // namespace emulator::test
