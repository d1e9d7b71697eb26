// PIN objects: VERIFY with its retry counter and blocking, CHANGE REFERENCE DATA, logout.

#include <gtest/gtest.h>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// PIN 2 starts with 10 tries, reported as 0x63CA. Each wrong try returns 0x63C0 plus the tries
// left, from 0x63C9 down to 0x63C0. Once the counter reaches 0, even the right PIN gets 0x6983.
TEST(Pins, WrongTriesCountDownThenBlockEvenTheRightPin) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    EXPECT_EQ(c.verifyStatus(2).sw, 0x63CA);
    for (int left = 9; left >= 0; --left) {
        SCOPED_TRACE(left);
        EXPECT_EQ(c.verify(2, "wrong").sw, 0x63C0 + left);
    }
    EXPECT_EQ(c.verify(2, kProgramUserPin).sw, 0x6983);
    EXPECT_EQ(c.verifyStatus(2).sw, 0x6983);
    // Checks the stored counter as well as the status word.
    EXPECT_EQ(token.state().pins.at(2).triesLeft, 0);
    // The administrator PIN has its own counter.
    EXPECT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
}

// The right PIN refills the counter to 10. The next wrong try therefore reports 9 left, not 7.
TEST(Pins, RightPinRefillsTheCounter) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    EXPECT_EQ(c.verify(2, "wrong").sw, 0x63C9);
    EXPECT_EQ(c.verify(2, "wrong").sw, 0x63C8);
    EXPECT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    EXPECT_EQ(c.verify(2, "wrong").sw, 0x63C9);
}

// The counter carries over between the two failures: the first leaves 9 tries, the extended PIN
// leaves 8.
TEST(Pins, PrefixOrExtensionOfThePinIsWrong) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    EXPECT_EQ(c.verify(2, std::string(kProgramUserPin).substr(0, 7)).sw, 0x63C9);
    EXPECT_EQ(c.verify(2, std::string(kProgramUserPin) + "x").sw, 0x63C8);
}

// With no data, VERIFY reports tries left while the PIN is not verified and 0x9000 once it is.
// Checking one PIN does not change another's state. A PIN number that does not exist (3) gets
// 0x6A88 with or without data.
TEST(Pins, VerifyWithoutDataTellsTheState) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    EXPECT_EQ(c.verifyStatus(2).sw, 0x63CA);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    EXPECT_EQ(c.verifyStatus(2).sw, 0x9000);
    EXPECT_EQ(c.verifyStatus(1).sw, 0x63CA);
    EXPECT_EQ(c.verifyStatus(3).sw, 0x6A88);
    EXPECT_EQ(c.verify(3, "x").sw, 0x6A88);
}

// Only the PIN that failed leaves verifiedPins; the administrator login stays.
TEST(Pins, WrongPinDropsThatLogin) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    EXPECT_EQ(c.verify(2, "wrong").sw, 0x63C9);
    EXPECT_EQ(token.session().verifiedPins, (std::set<std::uint8_t>{1}));
}

// Logout, power-off then power-on, and reset each empty verifiedPins.
TEST(Pins, LogoutAndPowerCycleDropAllLogins) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    EXPECT_EQ(c.logout().sw, 0x9000);
    EXPECT_TRUE(token.session().verifiedPins.empty());
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    token.powerOff();
    token.powerOn();
    EXPECT_TRUE(token.session().verifiedPins.empty());
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    token.reset();
    EXPECT_TRUE(token.session().verifiedPins.empty());
}

// First blocks PIN 2 with ten wrong tries.
TEST(Pins, ChangeSetsTheValueAndUnblocks) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    for (int i = 0; i < 10; ++i) c.verify(2, "wrong");
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x6983);
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    // The change both sets the value and refills the counter: the old value now fails with 9 tries
    // left instead of 0x6983.
    EXPECT_EQ(c.changePin(2, "new user").sw, 0x9000);
    EXPECT_EQ(c.verify(2, kProgramUserPin).sw, 0x63C9);
    EXPECT_EQ(c.verify(2, "new user").sw, 0x9000);
    EXPECT_EQ(c.send("00 24 01 02").sw, 0x6700);  // no new value
    // Changing a PIN number that does not exist gets 0x6A88, as with VERIFY.
    EXPECT_EQ(c.changePin(3, "x").sw, 0x6A88);
}

// A verified user PIN alone is not enough to change it (0x6982), and the old value still works
// afterwards.
TEST(Pins, ChangeNeedsTheAdministrator) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    EXPECT_EQ(c.changePin(2, "new user").sw, 0x6982);
    EXPECT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
}

// Creating a PIN object with an existing number is refused with the same 0x6A89 as a duplicate
// file id, and the stored value is kept.
TEST(Pins, ExistingPinObjectIsNotReplacedOutsideInitialisation) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    EXPECT_EQ(c.createPin(2, 2, "replaced").sw, 0x6A89);
    EXPECT_EQ(c.createPin(1, 1, "replaced").sw, 0x6A89);
    EXPECT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
}

}  // namespace
}  // namespace emulator::test
