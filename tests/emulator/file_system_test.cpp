// CREATE FILE, DELETE FILE, READ BINARY and UPDATE BINARY.

#include <gtest/gtest.h>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// A default-constructed Rules, used where a test needs no particular access rule on what it
// creates.
const Rules kOpen;

// Every test starts from a ready token without a name file, with board 5 holding sensor 0x1001 of
// five bytes, 00 11 22 33 44, and logged in with PIN 2.
class FileSystem : public testing::Test {
  protected:
    FileSystem()
        : token(TokenState::ready(1, {}, {{5, {{0x1001, hex("00 11 22 33 44")}}}})), c(token) {
        EXPECT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    }
    VirtualToken token;
    TokenClient c;
};

// CREATE FILE makes a new directory the current directory and a new data file the current file.
// The UPDATE BINARY that follows therefore writes 0x2000 without any SELECT.
TEST_F(FileSystem, CreatedDirectoryBecomesCurrentCreatedFileIsCurrentFile) {
    ASSERT_EQ(c.createDirectory(7, levelRules(3)).sw, 0x9000);
    EXPECT_EQ(token.session().currentDirectory, (Path{7}));
    ASSERT_EQ(c.createDataFile(0x2000, 3, levelRules(1)).sw, 0x9000);
    EXPECT_EQ(token.session().currentFile, 0x2000);
    EXPECT_EQ(c.updateBinary(0, hex("AA BB CC")).sw, 0x9000);
    EXPECT_EQ(token.fileContents({7, 0x2000}), hex("AA BB CC"));
}

// The rules sit at offset 16 of the FCP that SELECT returns. Decoding them there must give back
// the rules the file was created with.
TEST_F(FileSystem, CreatedFileStartsZeroedAndKeepsItsRules) {
    ASSERT_EQ(c.selectPath({5}).sw, 0x9000);
    ASSERT_EQ(c.createDataFile(0x2000, 300, levelRules(1)).sw, 0x9000);
    EXPECT_EQ(token.fileContents({5, 0x2000}), Bytes(300, 0));
    const Answer fcp = c.selectPath({5, 0x2000});
    EXPECT_EQ(Rules::decode(&fcp.data[16]), levelRules(1));
    EXPECT_EQ(fcpSize(fcp.data), 300);
}

// rules is tag 86 with 36 zero bytes, 38 bytes in all, so a full template is 4 + 4 + 38 = 46 =
// 0x2E. The "too long" case declares 0x30 and the "too short" case 06 against that body. The "past
// the end" case declares 0x28 = 40 rule bytes but supplies only 36. A size needs two bytes, and
// descriptor 02 00 is refused.
TEST_F(FileSystem, MalformedFileDescriptionsAreRefused) {
    struct Case {
        const char* what;
        std::string fcp;
    };
    const std::string rules = "86 24 " + std::string(72, '0');
    const std::vector<Case> cases = {
        {"not a 62 template", "63 0C 82 02 01 00 83 02 00 20 80 02 04 00"},
        {"outer length too long", "62 30 82 02 01 00 83 02 00 20 " + rules},
        {"outer length too short", "62 06 82 02 01 00 83 02 00 20 " + rules},
        {"entry runs past the end",
         "62 2E 82 02 01 00 83 02 00 20 86 28 " + std::string(36 * 2, '0')},
        {"missing FileId", "62 2E 82 02 01 00 80 02 04 00 " + rules},
        {"missing descriptor", "62 2E 83 02 00 20 80 02 04 00 " + rules},
        {"missing rules", "62 0C 82 02 01 00 83 02 00 20 80 02 04 00"},
        {"rules too short", "62 0E 82 02 01 00 83 02 00 20 86 04 00 00 00 00"},
        {"size of one byte", "62 31 82 02 01 00 83 02 00 20 80 01 04 " + rules},
        {"unknown descriptor", "62 32 82 02 02 00 83 02 00 20 80 02 04 00 " + rules},
        {"empty", "62 00"},
    };
    ASSERT_EQ(c.selectPath({5}).sw, 0x9000);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes command = hex("00 E0 00 00");
        const Bytes data = hex(k.fcp);
        // Lc is the encoded template's length, so each case reaches the template parser rather
        // than failing on framing.
        command.push_back(static_cast<std::uint8_t>(data.size()));
        command.insert(command.end(), data.begin(), data.end());
        EXPECT_EQ(c.send(command).sw, 0x6A80);
    }
    // No refused description created anything: board 5 still holds only its sensor.
    EXPECT_EQ(token.listing({5}), (std::vector<std::uint16_t>{0x1001}));
}

// The reordered template is 0x32 = 50 bytes: 38 for the rules plus three 4-byte entries. Lc is
// 0x34 = 52 because the 62 tag and its length are included. FileId 00 20 yields file 0x2000 and
// size 04 00 yields four bytes, both read low byte first.
TEST_F(FileSystem, TagsInAnyOrderAndSizeOptional) {
    const std::string rules = "86 24 " + std::string(72, '0');
    ASSERT_EQ(c.selectPath({5}).sw, 0x9000);
    const Bytes reordered =
        hex("00 E0 00 00 34 62 32 " + rules + " 83 02 00 20 82 02 01 00 80 02 04 00");
    EXPECT_EQ(c.send(reordered).sw, 0x9000);
    EXPECT_EQ(token.fileContents({5, 0x2000}), Bytes(4, 0));
    // Creating the file made it current, so the board is selected again before the second CREATE.
    ASSERT_EQ(c.selectPath({5}).sw, 0x9000);
    // Without an 80 entry the file is created empty; 01 20 gives FileId 0x2001.
    const Bytes noSize = hex("00 E0 00 00 30 62 2E 82 02 01 00 83 02 01 20 " + rules);
    EXPECT_EQ(c.send(noSize).sw, 0x9000);
    EXPECT_EQ(token.fileContents({5, 0x2001}), Bytes{});
}

TEST_F(FileSystem, DeleteForms) {
    // Without data: the current file; with no current file: the current directory.
    ASSERT_EQ(c.selectPath({5, 0x1001}).sw, 0x9000);
    ASSERT_EQ(c.deleteCurrent().sw, 0x9000);
    EXPECT_FALSE(token.exists({5, 0x1001}));
    EXPECT_EQ(token.session().currentDirectory, (Path{5}));
    EXPECT_FALSE(token.session().currentFile);
    // With no current file left, READ BINARY gives 6986.
    EXPECT_EQ(c.readBinary(0, 1).sw, 0x6986);
    ASSERT_EQ(c.deleteCurrent().sw, 0x9000);
    EXPECT_FALSE(token.exists({5}));
    EXPECT_EQ(token.session().currentDirectory, Path{});

    // With a FileId: a child of the current directory.
    ASSERT_EQ(c.createDirectory(6, levelRules(3)).sw, 0x9000);
    ASSERT_EQ(c.selectParent().sw, 0x9000);
    EXPECT_EQ(c.deleteChild(7).sw, 0x6A82);
    EXPECT_EQ(c.deleteChild(6).sw, 0x9000);
    EXPECT_FALSE(token.exists({6}));
    // A FileId given in one byte is a length error, and a nonzero P2 is refused with 6A86.
    EXPECT_EQ(c.send("00 E4 00 00 01 06").sw, 0x6700);
    EXPECT_EQ(c.send("00 E4 00 01").sw, 0x6A86);
}

// Deleting the current file through its parent's DELETE by id also clears the current file, so
// both read and update then fail with 6986.
TEST_F(FileSystem, DeletingTheCurrentFileByIdClearsIt) {
    ASSERT_EQ(c.selectPath({5, 0x1001}).sw, 0x9000);
    ASSERT_EQ(c.deleteChild(0x1001).sw, 0x9000);
    EXPECT_EQ(c.readBinary(0, 1).sw, 0x6986);
    EXPECT_EQ(c.updateBinary(0, {1}).sw, 0x6986);
}

// The file holds five bytes. The offset is P1 P2 taken big-endian, so 01 00 is 256 and lies past
// the end. An offset equal to the size returns no data with 90 00, and an offset beyond it gives
// 6B 00. READ BINARY with a data field is a length error.
TEST_F(FileSystem, ReadBinaryBounds) {
    ASSERT_EQ(c.selectPath({5, 0x1001}).sw, 0x9000);
    struct Case {
        std::string command;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"00 B0 00 00 05", "00 11 22 33 44 90 00"},
        {"00 B0 00 01 02", "11 22 90 00"},
        {"00 B0 00 03 00", "33 44 90 00"},  // Le 0 = 256, fewer there: what is there
        {"00 B0 00 02 09", "22 33 44 90 00"},
        {"00 B0 00 05 01", "90 00"},  // at the end: nothing left
        {"00 B0 00 06 01", "6B 00"},
        {"00 B0 01 00 01", "6B 00"},
        {"00 B0 80 00 01", "6A 86"},  // short file identifiers are not supported
        {"00 B0 00 00 01 00 01", "67 00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        EXPECT_EQ(token.transmit(hex(k.command)), hex(k.answer));
    }
}

// A 340-byte record read as Le 0, giving the first 256 bytes, and then 84 bytes from offset 256.
TEST_F(FileSystem, ReadOfAWholeRecordInTwoPieces) {
    Bytes record(kSensorRecordSize);
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i);
    VirtualToken big(TokenState::ready(1, {}, {{5, {{0x1001, record}}}}));
    TokenClient b(big);
    ASSERT_EQ(b.selectPath({5, 0x1001}).sw, 0x9000);
    Answer first = b.readBinary(0, 0);
    Answer second = b.readBinary(256, 84);
    ASSERT_EQ(first.data.size(), 256u);
    first.data.insert(first.data.end(), second.data.begin(), second.data.end());
    EXPECT_EQ(first.data, record);
}

// The file is five bytes long. Two bytes at offset 3 end exactly at the end and are written. Two
// at offset 4 would overrun and give 6700, and offset 6 starts past the end and gives 6B00. Only
// the first write changes the contents.
TEST_F(FileSystem, UpdateBinaryBounds) {
    ASSERT_EQ(c.selectPath({5, 0x1001}).sw, 0x9000);
    EXPECT_EQ(c.updateBinary(3, hex("AA BB")).sw, 0x9000);
    EXPECT_EQ(c.updateBinary(4, hex("AA BB")).sw, 0x6700);
    EXPECT_EQ(c.updateBinary(6, hex("AA")).sw, 0x6B00);
    EXPECT_EQ(c.send("00 D6 00 00").sw, 0x6700);
    EXPECT_EQ(token.fileContents({5, 0x1001}), hex("00 11 22 AA BB"));
}

// Lc 00 followed by 256 bytes writes 256 bytes at offset 0; the remaining 84 bytes of the 340-byte
// file stay zero.
TEST_F(FileSystem, UpdateOfAWholeRecordWith256ByteLc) {
    ASSERT_EQ(c.selectPath({5}).sw, 0x9000);
    ASSERT_EQ(c.createDataFile(0x2000, 340, levelRules(1)).sw, 0x9000);
    Bytes command = hex("00 D6 00 00 00");
    command.resize(command.size() + 256, 0xEE);
    EXPECT_EQ(c.send(command).sw, 0x9000);
    Bytes expected(340, 0);
    std::fill(expected.begin(), expected.begin() + 256, 0xEE);
    EXPECT_EQ(token.fileContents({5, 0x2000}), expected);
}

// Capacity is raised so that memory does not run out before the depth limit does. Each created
// directory becomes current, so the loop nests kMaxDepth levels. One more directory is refused
// with 6A84, while a data file at that depth is still accepted.
TEST_F(FileSystem, DirectoriesNestOnlySoDeep) {
    TokenState state = TokenState::ready(1);
    state.capacity = 1 << 20;
    VirtualToken deep(state);
    TokenClient d(deep);
    ASSERT_EQ(d.verify(2, kProgramUserPin).sw, 0x9000);
    for (std::size_t level = 1; level <= kMaxDepth; ++level) {
        ASSERT_EQ(d.createDirectory(static_cast<std::uint16_t>(level), kOpen).sw, 0x9000);
    }
    EXPECT_EQ(d.createDirectory(0x99, kOpen).sw, 0x6A84);
    EXPECT_EQ(d.createDataFile(0x99, 1, kOpen).sw, 0x9000);
}

}  // namespace
}  // namespace emulator::test
