// Start and end of initialisation (80 7A / 80 7B).

#include <gtest/gtest.h>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// Neither no login nor a user login may start initialisation, and both refusals leave the state
// untouched. After the administrator logs in, starting it removes the root and every PIN, clears
// the verified PINs, and resets free memory to 32768. The id is kept.
TEST(InitMode, StartNeedsTheAdministratorAndWipesEverything) {
    VirtualToken token(TokenState::ready(9, "name", {{5, {{0x1001, Bytes(340)}}}}));
    TokenClient c(token);
    const TokenState before = token.state();
    EXPECT_EQ(c.startInit().sw, 0x6982);
    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    EXPECT_EQ(c.startInit().sw, 0x6982);
    EXPECT_EQ(token.state(), before);

    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    ASSERT_EQ(c.startInit().sw, 0x9000);
    EXPECT_FALSE(token.exists({}));
    EXPECT_TRUE(token.state().pins.empty());
    EXPECT_TRUE(token.session().verifiedPins.empty());
    EXPECT_EQ(le32(c.getFreeMemory().data), 32768u);
    EXPECT_EQ(le32(c.getId().data), 9u);
    EXPECT_EQ(c.selectRoot().sw, 0x6A82);
}

// Inside initialisation, rules are not checked. A directory under user-only rules is created
// without the user PIN, PIN 2 may be created twice, and creating still works after logout. Once
// initialisation ends, the same create is refused, and a second end gives 6985.
TEST(InitMode, CommandsNeedNoRightsUntilTheEnd) {
    VirtualToken token(TokenState::blank(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(1, kFactoryAdminPin).sw, 0x9000);
    ASSERT_EQ(c.startInit().sw, 0x9000);
    const Rules userOnly = levelRules(3);
    ASSERT_EQ(c.createDirectory(0x3F00, userOnly).sw, 0x9000);
    EXPECT_EQ(c.createDirectory(0x0010, userOnly).sw, 0x9000);  // root rule 0 needs the user
    EXPECT_EQ(c.createPin(2, 2, "1234").sw, 0x9000);
    EXPECT_EQ(c.createPin(2, 2, "5678").sw, 0x9000);  // replaced while initialising
    EXPECT_EQ(c.verify(2, "5678").sw, 0x9000);        // against the PINs created so far
    EXPECT_EQ(c.logout().sw, 0x9000);
    EXPECT_EQ(c.createDirectory(0x0011, userOnly).sw, 0x9000);
    ASSERT_EQ(c.endInit().sw, 0x9000);
    EXPECT_EQ(c.createDirectory(0x0012, userOnly).sw, 0x6982);
    EXPECT_EQ(c.endInit().sw, 0x6985);
}

// Outside initialisation, even creating the root is refused. Inside it, nothing but the root can
// be created before the root exists: each such attempt gives 6986. Creating the root leaves it
// current, and a second root gives 6A89.
TEST(InitMode, RootIsCreatedOnlyWhileInitialising) {
    VirtualToken token(TokenState::blank(1));
    TokenClient c(token);
    const Rules rules = Rules::systemDirectory();
    EXPECT_EQ(c.createDirectory(0x3F00, rules).sw, 0x6982);
    ASSERT_EQ(c.verify(1, kFactoryAdminPin).sw, 0x9000);
    ASSERT_EQ(c.startInit().sw, 0x9000);
    EXPECT_EQ(c.createDirectory(0x0000, rules).sw, 0x6986);
    EXPECT_EQ(c.createDataFile(0x3F00, 4, rules).sw, 0x6986);
    EXPECT_EQ(c.createPin(2, 2, "1234").sw, 0x6986);
    ASSERT_EQ(c.createDirectory(0x3F00, rules).sw, 0x9000);
    EXPECT_EQ(token.session().currentDirectory, Path{});
    EXPECT_EQ(c.createDirectory(0x3F00, rules).sw, 0x6A89);
}

// Powering off and on clears the init mode, so ending initialisation afterwards gives 6985.
TEST(InitMode, PowerCycleEndsIt) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    ASSERT_EQ(c.startInit().sw, 0x9000);
    token.powerOff();
    token.powerOn();
    EXPECT_FALSE(token.session().initMode);
    EXPECT_EQ(c.endInit().sw, 0x6985);
}

// An initialisation that stopped before the administrator PIN was created leaves nobody who
// could log in as administrator; such a token can be initialised again without it.
TEST(InitMode, HalfInitialisedTokenCanStartAgain) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    ASSERT_EQ(c.startInit().sw, 0x9000);
    ASSERT_EQ(c.createDirectory(0x3F00, Rules::systemDirectory()).sw, 0x9000);
    ASSERT_EQ(c.createPin(2, 2, kFactoryUserPin).sw, 0x9000);
    token.powerOff();
    token.powerOn();
    // After the power cycle no PIN is verified, yet initialisation starts because no PIN 1 exists.
    EXPECT_EQ(c.startInit().sw, 0x9000);

    // With an administrator PIN in place, its login is needed again.
    ASSERT_EQ(c.createDirectory(0x3F00, Rules::systemDirectory()).sw, 0x9000);
    ASSERT_EQ(c.createPin(1, 1, kFactoryAdminPin).sw, 0x9000);
    token.powerOff();
    token.powerOn();
    // Now PIN 1 exists, so starting without its login is refused again.
    EXPECT_EQ(c.startInit().sw, 0x6982);
}

TEST(InitMode, WrongParametersAreRefused) {
    VirtualToken token(TokenState::ready(1));
    TokenClient c(token);
    ASSERT_EQ(c.verify(1, kProgramAdminPin).sw, 0x9000);
    // P2 must be 00 and the command carries no data; both errors leave the root in place.
    EXPECT_EQ(c.send("80 7A 00 01").sw, 0x6A86);
    EXPECT_EQ(c.send("80 7A 00 00 01 00").sw, 0x6700);
    EXPECT_TRUE(token.exists({}));
}

}  // namespace
}  // namespace emulator::test
