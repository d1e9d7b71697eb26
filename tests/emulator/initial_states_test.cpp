// The three initial token states, and proof that the ready state is exactly what the product's
// formatting, renaming and board/sensor writing build on a blank token.

#include <gtest/gtest.h>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

using Boards = std::map<std::uint16_t, std::map<std::uint16_t, Bytes>>;

// The blank token has no root, so SELECT and listing fail with 6A82, and PIN 2 is unknown (6A88).
// Only the factory administrator PIN verifies. Free memory is 32768 less 32 + 8 = 40.
TEST(InitialStates, BlankHasNoFileSystemAndOnlyTheFactoryAdministratorPin) {
    VirtualToken token(TokenState::blank(0x0A0B0C0D));
    TokenClient client(token);
    EXPECT_EQ(client.selectRoot().sw, 0x6A82);
    EXPECT_EQ(client.selectFirst().sw, 0x6A82);
    EXPECT_EQ(client.verifyStatus(2).sw, 0x6A88);
    EXPECT_EQ(client.verify(1, kFactoryAdminPin).sw, 0x9000);
    EXPECT_EQ(le32(client.getId().data), 0x0A0B0C0Du);
    EXPECT_EQ(le32(client.getFreeMemory().data), 32768u - (32 + 8));
    EXPECT_FALSE(token.exists({}));
}

// The root lists only 0x0000, which lists 0x0000 and 0x0001, whose first child lists 0x0001 and
// 0x0002. A wrong PIN gives 63C9, nine tries left.
TEST(InitialStates, FactoryHasTheSystemLayoutAndFactoryPins) {
    VirtualToken token(TokenState::factory(1));
    TokenClient client(token);
    EXPECT_EQ(client.list(), (std::vector<std::uint16_t>{0x0000}));
    ASSERT_EQ(client.selectPath({0x0000}).sw, 0x9000);
    EXPECT_EQ(client.list(), (std::vector<std::uint16_t>{0x0000, 0x0001}));
    ASSERT_EQ(client.selectPath({0x0000, 0x0000}).sw, 0x9000);
    EXPECT_EQ(client.list(), (std::vector<std::uint16_t>{0x0001, 0x0002}));
    EXPECT_EQ(client.verify(2, kFactoryUserPin).sw, 0x9000);
    EXPECT_EQ(client.verify(1, kFactoryAdminPin).sw, 0x9000);
    EXPECT_EQ(client.verify(2, kProgramUserPin).sw, 0x63C9);
}

// The name file holds a fixed four-byte header, then the name's length (05) and the name's bytes,
// matching what rename() below writes. Boards are listed after 0x0000 in ascending order.
TEST(InitialStates, ReadyHasProgramPinsNameFileAndBoards) {
    const Bytes record(kSensorRecordSize, 0x5A);
    VirtualToken token(TokenState::ready(7, "\xD2\xEE\xEA\xE5\xED",
                                         {{5, {{0x1001, record}, {0x2000, record}}}, {9, {}}}));
    TokenClient client(token);
    EXPECT_EQ(client.verify(1, kProgramAdminPin).sw, 0x9000);
    EXPECT_EQ(client.verify(2, kProgramUserPin).sw, 0x9000);
    EXPECT_EQ(client.list(), (std::vector<std::uint16_t>{0x0000, 5, 9}));
    EXPECT_EQ(token.listing({5}), (std::vector<std::uint16_t>{0x1001, 0x2000}));
    EXPECT_EQ(token.fileContents({5, 0x2000}), record);
    EXPECT_EQ(token.fileContents({0, 0, 0x1000}), hex("54 4E 01 00 05 D2 EE EA E5 ED"));
    // The name file comes after the two directories the formatting created.
    EXPECT_EQ(token.listing({0, 0}), (std::vector<std::uint16_t>{1, 2, 0x1000}));
}

TEST(InitialStates, ReadyWithoutNameHasNoNameFile) {
    VirtualToken token(TokenState::ready(7));
    EXPECT_FALSE(token.exists({0, 0, 0x1000}));
}

// The table goes into the root as 0xFFFE after board 5 and holds 128 bytes; free memory drops by
// 32 + 128 = 160. Adding it twice, or to a blank token without a root, throws.
TEST(InitialStates, MoistureMeterTableSitsInTheRootAfterTheBoards) {
    TokenState state = TokenState::ready(7, {}, Boards{{5, {}}});
    const std::uint32_t freeBefore = state.freeMemory();
    addMoistureMeterTable(state);
    EXPECT_EQ(state.freeMemory(), freeBefore - (32 + 128));
    EXPECT_THROW(addMoistureMeterTable(state), std::invalid_argument);
    VirtualToken token(state);
    TokenClient client(token);
    EXPECT_EQ(client.list(), (std::vector<std::uint16_t>{0x0000, 5, 0xFFFE}));
    EXPECT_EQ(token.fileContents({0xFFFE}).value_or(Bytes{}).size(), 128u);

    TokenState blank = TokenState::blank(1);
    EXPECT_THROW(addMoistureMeterTable(blank), std::invalid_argument);
}

// The name's length is stored in a single byte, so 256 characters cannot fit. Board 0x0000 would
// use the id the root's system directory already has.
TEST(InitialStates, ReadyRejectsWhatItCannotStore) {
    EXPECT_THROW(TokenState::ready(1, std::string(256, 'a')), std::invalid_argument);
    EXPECT_THROW(TokenState::ready(1, {}, Boards{{0x0000, {}}}), std::invalid_argument);
}

// The command sequences of formatting (with the fallback to the factory administrator PIN),
// renaming, creating a board and writing a sensor, as the product sends them.
// What formatting builds in initialisation mode, from the root to its end: the system
// directories and the two PIN objects with the given values.
void buildSystemLayout(TokenClient& c, const char* userPin, const char* adminPin) {
    // Trace of the current directory: 3F00 creates the root and stays there, the two 0x0000
    // creates go down to {0, 0}, and 0x0001 goes to {0, 0, 1}. One parent returns to {0, 0},
    // 0x0002 goes to {0, 0, 2}, and two parents return to {0}. The last 0x0001 lands in {0},
    // giving the factory listing checked above.
    const Rules dirRules = Rules::systemDirectory();
    ASSERT_EQ(c.createDirectory(0x3F00, dirRules).sw, 0x9000);
    ASSERT_EQ(c.createDirectory(0x0000, dirRules).sw, 0x9000);
    ASSERT_EQ(c.createDirectory(0x0000, dirRules).sw, 0x9000);
    ASSERT_EQ(c.createPin(2, 2, userPin).sw, 0x9000);
    ASSERT_EQ(c.createPin(1, 1, adminPin).sw, 0x9000);
    ASSERT_EQ(c.verify(2, userPin).sw, 0x9000);
    ASSERT_EQ(c.createDirectory(0x0001, dirRules).sw, 0x9000);
    ASSERT_EQ(c.selectParent().sw, 0x9000);
    ASSERT_EQ(c.createDirectory(0x0002, dirRules).sw, 0x9000);
    ASSERT_EQ(c.selectParent().sw, 0x9000);
    ASSERT_EQ(c.selectParent().sw, 0x9000);
    ASSERT_EQ(c.createDirectory(0x0001, dirRules).sw, 0x9000);
    ASSERT_EQ(c.endInit().sw, 0x9000);
}

// A blank token has only the factory administrator PIN, so the program administrator PIN fails
// with 63C9 and the factory one is used. After the layout is built, the administrator changes both
// PINs to the program values. This leaves exactly TokenState::ready.
void formatBlank(TokenClient& c) {
    c.logout();
    EXPECT_EQ(c.verify(1, kProgramAdminPin).sw, 0x63C9);
    ASSERT_EQ(c.verify(1, kFactoryAdminPin).sw, 0x9000);
    ASSERT_EQ(c.startInit().sw, 0x9000);
    buildSystemLayout(c, kFactoryUserPin, kFactoryAdminPin);
    c.logout();
    c.verify(1, kFactoryAdminPin);
    ASSERT_EQ(c.logout().sw, 0x9000);
    ASSERT_EQ(c.verify(1, kFactoryAdminPin).sw, 0x9000);
    ASSERT_EQ(c.changePin(1, kProgramAdminPin).sw, 0x9000);
    ASSERT_EQ(c.changePin(2, kProgramUserPin).sw, 0x9000);
    c.logout();
}

// Both the select and the delete of 0x1000 are expected to find nothing on a token without a name
// file. The file is sized name length + 5, so "Board set" gives 14 bytes, and it is written as the
// header, the length byte at 4 and the name from 5.
void rename(TokenClient& c, const std::string& name) {
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(c.selectPath({0, 0}).sw, 0x9000);
    ASSERT_EQ(c.selectDataFile(0x1000).sw, 0x6A82);
    ASSERT_EQ(c.deleteChild(0x1000).sw, 0x6A82);
    ASSERT_EQ(
        c.createDataFile(0x1000, static_cast<std::uint16_t>(name.size() + 5), levelRules(1)).sw,
        0x9000);
    ASSERT_EQ(c.updateBinary(0, hex("54 4E 01 00")).sw, 0x9000);
    ASSERT_EQ(c.updateBinary(4, {static_cast<std::uint8_t>(name.size())}).sw, 0x9000);
    ASSERT_EQ(c.updateBinary(5, Bytes(name.begin(), name.end())).sw, 0x9000);
    c.logout();
}

// The board must not exist yet. Its directory is created in the root, which becomes current only
// after selectRoot.
void makeBoard(TokenClient& c, std::uint16_t board) {
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(c.selectPath({board}).sw, 0x6A82);
    ASSERT_EQ(c.selectRoot().sw, 0x9000);
    ASSERT_EQ(c.createDirectory(board, levelRules(3)).sw, 0x9000);
    c.logout();
}

// An existing sensor is deleted and created again instead of being overwritten. One UPDATE BINARY
// carries at most 256 bytes, so the record goes in two writes: 256 bytes, then the remaining 84
// from offset 256.
void writeSensor(TokenClient& c, std::uint16_t board, std::uint16_t sensor, const Bytes& record) {
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    if (c.selectPath({board, sensor}).sw == 0x9000) {
        ASSERT_EQ(c.deleteCurrent().sw, 0x9000);
    }
    ASSERT_EQ(c.selectPath({board}).sw, 0x9000);
    ASSERT_EQ(c.createDataFile(sensor, static_cast<std::uint16_t>(record.size()), levelRules(1)).sw,
              0x9000);
    ASSERT_EQ(c.updateBinary(0, Bytes(record.begin(), record.begin() + 256)).sw, 0x9000);
    ASSERT_EQ(c.updateBinary(256, Bytes(record.begin() + 256, record.end())).sw, 0x9000);
    c.logout();
}

TEST(InitialStates, ReadyEqualsWhatTheProductBuildsOnABlankToken) {
    Bytes record(kSensorRecordSize);
    // i * 7 is cut to its low byte, so the record holds a repeating pattern that differs from an
    // all-zero one.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7);
    VirtualToken token(TokenState::blank(0x11223344));
    TokenClient client(token);

    formatBlank(client);
    EXPECT_EQ(token.state(), TokenState::ready(0x11223344));
    rename(client, "Board set");
    makeBoard(client, 5);
    writeSensor(client, 5, 0x1001, Bytes(kSensorRecordSize, 0));
    // The second write of 0x1001 finds the zeroed sensor, deletes it and recreates it with the new
    // record.
    writeSensor(client, 5, 0x1001, record);  // replaced in place
    makeBoard(client, 0x0102);

    EXPECT_EQ(token.state(),
              TokenState::ready(0x11223344, "Board set", {{5, {{0x1001, record}}}, {0x0102, {}}}));
}

// Starting initialisation wipes the old name, boards and PINs, with free memory back at 32768.
// Building the layout with the program PINs then gives a plain ready token with no name file and
// no boards.
TEST(InitialStates, FormattingAReadyTokenAgainGivesAReadyTokenWithoutBoards) {
    VirtualToken token(TokenState::ready(3, "old", {{5, {{0x1001, Bytes(kSensorRecordSize)}}}}));
    TokenClient c(token);
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    ASSERT_EQ(c.startInit().sw, 0x9000);
    EXPECT_EQ(le32(c.getFreeMemory().data), 32768u);
    buildSystemLayout(c, kProgramUserPin, kProgramAdminPin);
    EXPECT_EQ(token.state(), TokenState::ready(3));
}

}  // namespace
}  // namespace emulator::test
