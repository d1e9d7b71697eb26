// The procedures take the card's lock once more inside the caller's and wait for it without
// limit.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "card/token_procedures.h"
#include "tests/lock/lock_holder_process.h"
#include "tests/procedures/connected_token.h"

namespace {

using namespace std::chrono_literals;
using proctest::ConnectedToken;

// setUp logs in or does nothing, run calls one procedure, and result is what that procedure must
// return.
struct NestCase {
    const char* what;
    std::function<void(ConnectedToken&)> setUp;
    std::function<bool(Token::Card&)> run;
    bool result;
};

TEST(ProcedureLock, NestsInsideTheCallersLock) {
    const std::vector<NestCase> cases = {
        {"initToken",
         [](ConnectedToken& t) { t.login(emulator::kAdminPin, emulator::kProgramAdminPin); },
         [](Token::Card& card) { return Token::initToken(card); }, true},
        {"initToken refused", [](ConnectedToken&) {},
         [](Token::Card& card) { return Token::initToken(card); }, false},
        {"getTokenName", [](ConnectedToken&) {},
         [](Token::Card& card) {
             char name[30];
             return Token::getTokenName(card, name, sizeof name);
         },
         true},
        {"setTokenName",
         [](ConnectedToken& t) { t.login(emulator::kUserPin, emulator::kProgramUserPin); },
         [](Token::Card& card) { return Token::setTokenName(card, "Nested"); }, true},
        {"setTokenName refused", [](ConnectedToken&) {},
         [](Token::Card& card) { return Token::setTokenName(card, "Nested"); }, false},
    };

    for (const NestCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectedToken t(0, emulator::TokenState::ready(0x77, "Name"));
        c.setUp(t);
        // This is the caller's own lock, at depth 1. The procedure locks again inside it and must
        // bring the depth back to 1 whether it succeeds or is refused.
        ASSERT_EQ(t.card().lock(500), SCARD_S_SUCCESS);
        EXPECT_EQ(c.run(t.card()), c.result);
        EXPECT_EQ(t.card().lockDepth(), 1u);

        // The caller still holds the token against other processes until its own unlock.
        locktest::LockHolderProcess holder(rig::readerName(0), 0);
        ASSERT_TRUE(holder.waitForLine("open", 5s));
        EXPECT_FALSE(holder.waitForLine("held", 300ms));
        t.card().unlock(SCARD_LEAVE_CARD);
        EXPECT_TRUE(holder.waitForLine("held", 5s));
        EXPECT_EQ(holder.wait(), 0);
    }
}

// The holder started with 1500 keeps the lock long enough that getTokenName has to wait. The test
// expects it to return no sooner than 1400 ms and under 5 s, with the name read and the lock depth
// back at 0.
TEST(ProcedureLock, WaitsWithoutLimitForAnotherHolder) {
    ConnectedToken t(0, emulator::TokenState::ready(0x78, "Waited"));
    locktest::LockHolderProcess holder(rig::readerName(0), 1500);
    ASSERT_TRUE(holder.waitForLine("held", 5s));
    const auto held = std::chrono::steady_clock::now();

    char name[30] = {};
    LONG error = -1;
    EXPECT_TRUE(Token::getTokenName(t.card(), name, sizeof name, &error));
    const auto waited = std::chrono::steady_clock::now() - held;
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(name, "Waited");
    EXPECT_GE(waited, 1400ms);
    EXPECT_LE(waited, 5s);
    EXPECT_EQ(t.card().lockDepth(), 0u);
}

}  // namespace
