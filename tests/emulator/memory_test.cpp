// Memory accounting: what creating and deleting cost and give back, and refusals when full.

#include <gtest/gtest.h>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// A default-constructed Rules, passed wherever access rules are not what the test checks.
const Rules kOpen;

// Asks through the command interface rather than reading the state. The four answer bytes are
// decoded with le32, so the result can be compared with the token's own freeMemory() count.
std::uint32_t freeMemory(TokenClient& c) {
    return le32(c.getFreeMemory().data);
}

// The accounting under test: a directory costs kDirectoryCost and a data file costs kDataFileCost
// plus its size. A 340-byte file therefore takes kDataFileCost + 340. Deleting gives back exactly
// what creating took, in reverse order.
TEST(Memory, CreateTakesAndDeleteGivesBack) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    const std::uint32_t start = freeMemory(c);
    EXPECT_EQ(start, token.freeMemory());

    ASSERT_EQ(c.createDirectory(5, levelRules(3)).sw, 0x9000);
    EXPECT_EQ(freeMemory(c), start - kDirectoryCost);
    ASSERT_EQ(c.createDataFile(0x1001, 340, levelRules(1)).sw, 0x9000);
    EXPECT_EQ(freeMemory(c), start - kDirectoryCost - kDataFileCost - 340);

    ASSERT_EQ(c.deleteCurrent().sw, 0x9000);  // the file just created is current
    EXPECT_EQ(freeMemory(c), start - kDirectoryCost);
    ASSERT_EQ(c.deleteCurrent().sw, 0x9000);  // now the board itself
    EXPECT_EQ(freeMemory(c), start);
}

TEST(Memory, RefusesWhatDoesNotFitAndAcceptsAnExactFit) {
    TokenState state = TokenState::ready(1);
    // Capacity is set so that, after the directory, exactly kDataFileCost + 100 bytes remain. A
    // 101-byte file is then one byte short, and a 100-byte file fits with nothing left over.
    state.capacity = state.usedMemory() + kDirectoryCost + kDataFileCost + 100;
    VirtualToken token(state);
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(c.createDirectory(5, levelRules(3)).sw, 0x9000);
    // A refused creation must leave the whole state unchanged, not just the free count.
    const TokenState before = token.state();
    EXPECT_EQ(c.createDataFile(0x1001, 101, kOpen).sw, 0x6A84);
    EXPECT_EQ(token.state(), before);
    EXPECT_EQ(c.createDataFile(0x1001, 100, kOpen).sw, 0x9000);
    ASSERT_EQ(c.selectParent().sw, 0x9000);
    // After the exact fit no memory is left, so even a directory, which has no data, is refused.
    EXPECT_EQ(c.createDirectory(6, kOpen).sw, 0x6A84);
    EXPECT_EQ(freeMemory(c), 0u);
}

TEST(Memory, PinObjectsCountTheirValues) {
    TokenState state = TokenState::ready(1);
    const std::uint32_t used = state.usedMemory();
    // Only two bytes are free beyond what the ready state uses. Growing the PIN value by two fits;
    // growing it by three does not.
    state.capacity = used + 2;
    VirtualToken token(state);
    TokenClient c(token);
    // PIN changes are made with the administrator PIN 1 verified.
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    // "Vosqadrm" is 8 bytes: 10 bytes need 2 more, 11 need 3.
    EXPECT_EQ(c.changePin(2, "0123456789A").sw, 0x6A84);
    EXPECT_EQ(c.changePin(2, "0123456789").sw, 0x9000);
    EXPECT_EQ(freeMemory(c), 0u);
    // Shrinking the 10-byte value to 1 byte gives back 9 bytes, so free memory goes from 0 to 9.
    EXPECT_EQ(c.changePin(2, "0").sw, 0x9000);
    EXPECT_EQ(freeMemory(c), 9u);
}

TEST(Memory, DuplicateIdsAreRefusedPerDirectory) {
    // The tree argument gives directory 5 holding a 4-byte file 0x1001, and an empty directory 6.
    VirtualToken token(TokenState::ready(1, {}, {{5, {{0x1001, Bytes(4)}}}, {6, {}}}));
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(c.selectPath({5}).sw, 0x9000);
    // Inside directory 5 the id 0x1001 clashes whatever kind of object is created with it. The
    // root's id 0x3F00 is refused too, even though no sibling there has it.
    EXPECT_EQ(c.createDataFile(0x1001, 4, kOpen).sw, 0x6A89);
    EXPECT_EQ(c.createDirectory(0x1001, kOpen).sw, 0x6A89);
    EXPECT_EQ(c.createDirectory(0x3F00, kOpen).sw, 0x6A89);
    ASSERT_EQ(c.selectPath({6}).sw, 0x9000);
    EXPECT_EQ(c.createDataFile(0x1001, 4, kOpen).sw, 0x9000);  // same id, other directory
    ASSERT_EQ(c.selectRoot().sw, 0x9000);
    // At the root, 5 clashes with the existing directory of that id.
    EXPECT_EQ(c.createDirectory(5, kOpen).sw, 0x6A89);
}

TEST(Memory, OverfullStateReportsNoFreeMemory) {
    TokenState state = TokenState::ready(1);
    // Capacity is below what the ready state already uses. freeMemory reports 0 instead of
    // wrapping the unsigned difference.
    state.capacity = 10;
    EXPECT_EQ(state.freeMemory(), 0u);
}

}  // namespace
}  // namespace emulator::test
