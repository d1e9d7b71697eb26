// The login/logout broadcast of VERIFY and RESET ACCESS RIGHTS, sent to a virtual token behind
// the sandbox's pcscd and heard on its session bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "card/apdu.h"
#include "card/broadcast.h"
#include "card/card.h"
#include "card/context.h"
#include "emulator/token_state.h"
#include "tests/lock/signal_listener.h"
#include "tests/support/card_connect.h"
#include "tests/support/token_rig.h"

namespace {

constexpr char kMessageName[] = "{D1C07249-B709-4da6-8ED2-239F3920DB01} Token Login/Logout message";

std::unique_ptr<Token::VerifyApdu> verify(std::uint8_t reference, const char* pin) {
    return std::make_unique<Token::VerifyApdu>(reference,
                                               reinterpret_cast<const std::uint8_t*>(pin),
                                               static_cast<std::uint8_t>(std::strlen(pin)), 0);
}

class BroadcastApdu : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(listener.connected());
        ASSERT_EQ(context.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS);
        card.setContext(context.getContext());
        ASSERT_EQ(rig::connectCard(card, 0), SCARD_S_SUCCESS);
    }

    // Sends the command and returns the number of broadcasts it caused; every one must carry
    // the message name and 0, 0.
    std::size_t broadcastsOf(Token::ApduS& command, LONG expectedCode, std::uint16_t expectedSw) {
        EXPECT_EQ(command.transmit(card), expectedCode);
        if (expectedCode == SCARD_S_SUCCESS) {
            EXPECT_EQ(command.statusWord(), expectedSw);
        }
        const auto seen = listener.collect();
        for (const auto& s : seen) {
            EXPECT_EQ(s.messageName, kMessageName);
            EXPECT_EQ(s.wParam, 0u);
            EXPECT_EQ(s.lParam, 0u);
        }
        return seen.size();
    }

    locktest::SignalListener listener;
    rig::PluggedToken token{0, emulator::TokenState::ready(0x01020304)};
    Token::Context context;
    Token::Card card{0};
};

TEST_F(BroadcastApdu, SuccessfulLoginAndLogoutAreEachBroadcastOnce) {
    auto login = verify(emulator::kUserPin, emulator::kProgramUserPin);
    EXPECT_EQ(broadcastsOf(*login, SCARD_S_SUCCESS, 0x9000), 1u);
    Token::ResetAccessRightsApdu logout(0);
    EXPECT_EQ(broadcastsOf(logout, SCARD_S_SUCCESS, 0x9000), 1u);
    // A logout with nobody logged in still succeeds and is still announced.
    Token::ResetAccessRightsApdu again(0);
    EXPECT_EQ(broadcastsOf(again, SCARD_S_SUCCESS, 0x9000), 1u);
}

TEST_F(BroadcastApdu, RefusedLoginIsNotBroadcast) {
    auto login = verify(emulator::kUserPin, "wrong-pin");
    EXPECT_EQ(broadcastsOf(*login, SCARD_S_SUCCESS, 0x63C9), 0u);
}

TEST_F(BroadcastApdu, NothingIsBroadcastWithTheBroadcastSwitchedOff) {
    auto login = verify(emulator::kUserPin, emulator::kProgramUserPin);
    login->setBroadcast(false);
    EXPECT_EQ(broadcastsOf(*login, SCARD_S_SUCCESS, 0x9000), 0u);
    Token::ResetAccessRightsApdu logout(0);
    logout.setBroadcast(false);
    EXPECT_EQ(broadcastsOf(logout, SCARD_S_SUCCESS, 0x9000), 0u);
}

// The token leaves in the middle of the command: the exchange failed, so nothing changed
// hands and nothing is announced.
TEST_F(BroadcastApdu, FailedExchangeIsNotBroadcast) {
    token.pullAtCommand(1);
    auto login = verify(emulator::kUserPin, emulator::kProgramUserPin);
    EXPECT_NE(login->transmit(card), SCARD_S_SUCCESS);
    EXPECT_TRUE(listener.collect().empty());
}

// Inside a transaction nobody else can use the token, so the announcements wait for its end;
// they go out before the transaction ends, whether by unlock or by disconnecting.
TEST_F(BroadcastApdu, PostsInsideATransactionGoOutWhenItEnds) {
    for (const bool byDisconnect : {false, true}) {
        SCOPED_TRACE(byDisconnect ? "disconnect" : "unlock");
        if (card.handle() == 0) {
            ASSERT_EQ(rig::connectCard(card, 0), SCARD_S_SUCCESS);
        }
        ASSERT_EQ(card.lock(500), SCARD_S_SUCCESS);
        ASSERT_EQ(card.lock(500), SCARD_S_SUCCESS);
        auto login = verify(emulator::kUserPin, emulator::kProgramUserPin);
        ASSERT_EQ(login->transmit(card), SCARD_S_SUCCESS);
        Token::ResetAccessRightsApdu logout(0);
        ASSERT_EQ(logout.transmit(card), SCARD_S_SUCCESS);
        card.unlock(SCARD_LEAVE_CARD);
        EXPECT_TRUE(listener.collect(std::chrono::milliseconds(100)).empty());

        if (byDisconnect) {
            ASSERT_EQ(card.disconnect(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
        } else {
            card.unlock(SCARD_LEAVE_CARD);
        }
        EXPECT_EQ(listener.collect().size(), 2u);
    }
}

// PC/SC lets go of the connection under a locked card (here: its context is released), so
// the transaction can be neither ended nor disconnected: the card's posts still go out when
// it is destroyed, and later posts are not held back.
TEST_F(BroadcastApdu, ACardThatCannotEndItsTransactionStillLetsItsPostsGo) {
    {
        Token::Context lost;
        ASSERT_EQ(lost.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS);
        Token::Card locked(lost.getContext());
        ASSERT_EQ(rig::connectCard(locked, 0), SCARD_S_SUCCESS);
        ASSERT_EQ(locked.lock(500), SCARD_S_SUCCESS);
        Token::ResetAccessRightsApdu logout(0);
        ASSERT_EQ(logout.transmit(locked), SCARD_S_SUCCESS);
        ASSERT_EQ(lost.release(), SCARD_S_SUCCESS);
        EXPECT_NE(locked.disconnect(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    }
    EXPECT_EQ(listener.collect().size(), 1u);

    // Releasing that context reset the token, so the next post is made directly.
    Token::postLoginLogoutMessage(0, 0);
    EXPECT_EQ(listener.collect().size(), 1u);
}

}  // namespace
