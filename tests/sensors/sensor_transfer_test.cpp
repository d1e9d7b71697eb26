// Reading and writing sensor records on a virtual token behind the sandbox's pcscd. What
// reached the token is checked on the token's own state.

#include "sensors/records/sensor_transfer.h"

#include <gtest/gtest.h>

#include <memory>

#include "emulator/token_state.h"
#include "sensors/records/sensor_ids.h"
#include "tests/support/token_rig.h"

namespace {

// kReader is the reader the token is plugged into; kSlot is what the transfer functions receive.
constexpr int kReader = 0;
constexpr std::uint16_t kSlot = 0;
constexpr std::uint16_t kBoard = 5;

// size bytes counting up from seed.
emulator::Bytes Pattern(std::size_t size, std::uint8_t seed) {
    emulator::Bytes bytes(size);
    // The byte value wraps modulo 256, so seed 1 gives 1, 4, 7, … and the pattern is nonzero far
    // enough to expose a misplaced byte.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 3);
    return bytes;
}

SensorRecord RecordOf(const emulator::Bytes& bytes) {
    SensorRecord::Bytes first{};
    // At most a record's worth of bytes is copied and the rest stays zero. This is the expected
    // read of a file that is short or long.
    std::copy_n(bytes.begin(), std::min(bytes.size(), first.size()), first.begin());
    return SensorRecord(first);
}

// Board 5 holds a 100-byte file (0x2000), a 400-byte file (0x2001) and a 340-byte one (0x1001).
class SensorTransferTest : public testing::Test {
  protected:
    void SetUp() override {
        // Only board 5 exists, and it holds just these three files, so ID 0x200F and board 9 are
        // absent.
        token_ = std::make_unique<rig::PluggedToken>(
            kReader, emulator::TokenState::ready(0x01020304, "",
                                                 {{kBoard,
                                                   {{0x2000, Pattern(100, 1)},
                                                    {0x2001, Pattern(400, 2)},
                                                    {0x1001, Pattern(340, 3)}}}}));
    }

    // The sensor file's contents as the token holds them; null when there is no such file.
    std::unique_ptr<emulator::Bytes> fileOnToken(std::uint16_t board, std::uint16_t id) {
        const emulator::TokenState state = token_->token().state();
        const emulator::Node* node = emulator::findNode(*state.root, {board, id});
        if (node == nullptr) return nullptr;
        // The bytes are copied out so they outlive the state snapshot taken above.
        return std::make_unique<emulator::Bytes>(node->data);
    }

    std::unique_ptr<rig::PluggedToken> token_;
};

struct ReadCase {
    SensorId id;
    std::size_t fileSize;
    std::uint8_t seed;
};

class SensorReadTest : public SensorTransferTest, public testing::WithParamInterface<ReadCase> {};

// Short files give zero words at their end; bytes past 340 are ignored.
TEST_P(SensorReadTest, ReadsTheFirst340Bytes) {
    SensorRecord record;
    // Word 84 is preset to nonzero. A read that left the record's tail untouched would then fail
    // the comparison for the 100-byte file.
    record.setIntWord(84, 77);
    ASSERT_TRUE(ReadSensorRecord(kSlot, kBoard, GetParam().id, record));
    EXPECT_EQ(record, RecordOf(Pattern(GetParam().fileSize, GetParam().seed)));
}

INSTANTIATE_TEST_SUITE_P(Files, SensorReadTest,
                         testing::Values(ReadCase{0x2000, 100, 1}, ReadCase{0x2001, 400, 2},
                                         ReadCase{0x1001, 340, 3}));

TEST_F(SensorTransferTest, ShortFileEndsInZeroWords) {
    SensorRecord record;
    ASSERT_TRUE(ReadSensorRecord(kSlot, kBoard, 0x2000, record));
    // A 100-byte file fills words 0 to 24. Word 24 holds pattern bytes 96 to 99, starting at 1 +
    // 96 * 3 = 289, which wraps to 0x21 and so is nonzero.
    EXPECT_NE(record.wordBits(24), 0U);
    for (int word = 25; word < SensorRecord::kWordCount; ++word)
        EXPECT_EQ(record.wordBits(word), 0U);
}

TEST_F(SensorTransferTest, WritingBackALongFileLeaves340Bytes) {
    SensorRecord record;
    ASSERT_TRUE(ReadSensorRecord(kSlot, kBoard, 0x2001, record));
    // The 400-byte file must be cut to the 340 bytes of the record.
    ASSERT_TRUE(WriteSensorRecord(kSlot, kBoard, 0x2001, record));
    const auto file = fileOnToken(kBoard, 0x2001);
    ASSERT_NE(file, nullptr);
    const emulator::Bytes expected(record.bytes().begin(), record.bytes().end());
    EXPECT_EQ(*file, expected);
}

TEST_F(SensorTransferTest, RecordGoesToTheTokenAsItLiesInMemory) {
    SensorRecord record;
    record.setIntWord(4, 120);
    record.setFloatWord(29, 1.5F);
    ASSERT_TRUE(WriteSensorRecord(kSlot, kBoard, 0x200F, record));
    const auto file = fileOnToken(kBoard, 0x200F);
    ASSERT_NE(file, nullptr);
    // 0x200F was not on the board, so the write creates the file. It matches byte for byte the
    // layout checked in the record tests.
    emulator::Bytes expected(340, 0);
    expected[16] = 0x78;
    expected[118] = 0xC0;
    expected[119] = 0x3F;
    EXPECT_EQ(*file, expected);
}

TEST_F(SensorTransferTest, MissingFileLeavesTheDestinationUntouched) {
    SensorRecord record;
    record.setIntWord(7, 1234);
    const SensorRecord before = record;
    // One call names a file missing from board 5, the other a board that does not exist.
    EXPECT_FALSE(ReadSensorRecord(kSlot, kBoard, 0x2005, record));
    EXPECT_FALSE(ReadSensorRecord(kSlot, 9, 0x2000, record));
    EXPECT_EQ(record, before);
}

TEST_F(SensorTransferTest, WritingIntoAMissingBoardFails) {
    const emulator::TokenState before = token_->token().state();
    // Comparing the whole token state shows that nothing was created or altered anywhere.
    EXPECT_FALSE(WriteSensorRecord(kSlot, 9, 0x2000, SensorRecord()));
    EXPECT_EQ(token_->token().state(), before);
}

TEST_F(SensorTransferTest, NoTokenInTheSlotFails) {
    SensorRecord record;
    record.setIntWord(7, 1234);
    const SensorRecord before = record;
    // Only slot 0 has a token.
    EXPECT_FALSE(ReadSensorRecord(1, kBoard, 0x2000, record));
    EXPECT_EQ(record, before);
    EXPECT_FALSE(WriteSensorRecord(1, kBoard, 0x2000, record));
}

}  // namespace
