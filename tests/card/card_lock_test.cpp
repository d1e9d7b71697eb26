// Exclusive use of a token across connections and processes: the reader lock plus the PC/SC
// transaction, and their nesting.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "card/apdu.h"
#include "card/card.h"
#include "card/context.h"
#include "card/rtmutex.h"
#include "tests/card/token_probe.h"
#include "tests/lock/lock_holder_process.h"
#include "tests/support/card_connect.h"
#include "tests/support/token_rig.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long elapsedMs(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

// Whether a connection in another process can talk to the token at all right now.
bool freeForOthers(int reader = 0) {
    return cardtest::answeredElsewhereWithin(rig::readerName(reader), milliseconds(3000));
}
bool excludedForOthers(int reader = 0) {
    return !cardtest::answeredElsewhereWithin(rig::readerName(reader), milliseconds(300));
}

class CardLock : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(context.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS);
        first.setContext(context.getContext());
        second.setContext(context.getContext());
        ASSERT_EQ(connect(first), SCARD_S_SUCCESS);
        ASSERT_EQ(connect(second), SCARD_S_SUCCESS);
    }

    LONG connect(Token::Card& card, int reader = 0) { return rig::connectCard(card, reader); }

    rig::PluggedToken token{0, emulator::TokenState::ready(1)};
    Token::Context context;
    Token::Card first{0}, second{0};
};

// Not a test of our code: how pcscd treats nested transactions on one handle. pcsc-lite
// 1.9 counts them (the token stays excluded until every begin is ended); Token::Card counts
// its lock levels itself and begins only one transaction, so it does not depend on this.
TEST_F(CardLock, PcscLiteNestedTransactionsOnOneHandle) {
    ASSERT_EQ(first.beginTransaction(), SCARD_S_SUCCESS);
    const auto start = Clock::now();
    EXPECT_EQ(first.beginTransaction(), SCARD_S_SUCCESS);  // accepted at once
    EXPECT_LT(elapsedMs(start), 300);                      // a real wait would never end
    EXPECT_EQ(first.endTransaction(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_TRUE(excludedForOthers());
    EXPECT_EQ(first.endTransaction(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_TRUE(freeForOthers());
    EXPECT_EQ(first.endTransaction(SCARD_LEAVE_CARD), SCARD_E_NOT_TRANSACTED);
}

TEST_F(CardLock, NestedLocksAreFreeOnlyAfterTheOutermostUnlock) {
    ASSERT_EQ(first.lock(INFINITE), SCARD_S_SUCCESS);
    const auto start = Clock::now();
    ASSERT_EQ(first.lock(INFINITE), SCARD_S_SUCCESS);
    EXPECT_LT(elapsedMs(start), 300);  // a real wait would never end
    EXPECT_EQ(first.lockDepth(), 2u);

    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    Token::GetTokenIdApdu id(4);
    EXPECT_EQ(id.transmit(first), SCARD_S_SUCCESS);  // the holder still works
    EXPECT_TRUE(excludedForOthers());
    EXPECT_EQ(second.lock(100), SCARD_E_TIMEOUT);

    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_TRUE(freeForOthers());
    EXPECT_EQ(second.lock(100), SCARD_S_SUCCESS);
    EXPECT_EQ(second.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
}

TEST_F(CardLock, UnlockWithoutAHeldLockChangesNothing) {
    ASSERT_EQ(second.lock(INFINITE), SCARD_S_SUCCESS);
    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);  // never locked
    EXPECT_EQ(first.lock(50), SCARD_E_TIMEOUT);
    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);  // after a failed lock
    EXPECT_EQ(first.lockDepth(), 0u);
    EXPECT_TRUE(excludedForOthers());  // the other connection's lock stands
    EXPECT_EQ(second.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_TRUE(freeForOthers());
}

TEST_F(CardLock, AnotherProcessHoldingTheReaderLock) {
    locktest::LockHolderProcess holder(rig::readerName(0), 2000);
    ASSERT_TRUE(holder.waitForLine("held", milliseconds(5000)));

    auto start = Clock::now();
    EXPECT_EQ(first.lock(300), SCARD_E_TIMEOUT);
    EXPECT_GE(elapsedMs(start), 280);
    EXPECT_TRUE(freeForOthers());  // no transaction was begun

    start = Clock::now();
    EXPECT_EQ(first.lock(INFINITE), SCARD_S_SUCCESS);  // proceeds once the holder lets go
    EXPECT_GE(elapsedMs(start), 200);
    EXPECT_TRUE(excludedForOthers());
    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_EQ(holder.wait(), 0);
}

TEST_F(CardLock, ReaderLockTakenBeforeConnecting) {
    Token::Card early(context.getContext());
    ASSERT_EQ(early.lockReader(rig::readerName(0).c_str(), 0), SCARD_S_SUCCESS);
    EXPECT_EQ(first.lock(100), SCARD_E_TIMEOUT);
    ASSERT_EQ(connect(early), SCARD_S_SUCCESS);
    // The first lock keeps the hold it took and adds only the transaction: one unlock frees.
    ASSERT_EQ(early.lock(0), SCARD_S_SUCCESS);
    EXPECT_TRUE(excludedForOthers());
    EXPECT_EQ(early.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_TRUE(freeForOthers());
    EXPECT_EQ(first.lock(100), SCARD_S_SUCCESS);
    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);

    // A card that took the lock and never connected gives it back when it goes.
    auto abandoned = std::make_unique<Token::Card>(context.getContext());
    ASSERT_EQ(abandoned->lockReader(rig::readerName(0).c_str(), 0), SCARD_S_SUCCESS);
    Token::Card late(context.getContext());
    EXPECT_EQ(late.lockReader(rig::readerName(0).c_str(), 100), SCARD_E_TIMEOUT);
    abandoned.reset();
    EXPECT_EQ(first.lock(100), SCARD_S_SUCCESS);
    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
}

TEST_F(CardLock, ReadersAreLockedIndependently) {
    rig::PluggedToken other(1, emulator::TokenState::ready(2));
    Token::Card elsewhere(context.getContext());
    ASSERT_EQ(connect(elsewhere, 1), SCARD_S_SUCCESS);
    ASSERT_EQ(first.lock(INFINITE), SCARD_S_SUCCESS);
    const auto start = Clock::now();
    EXPECT_EQ(elsewhere.lock(300), SCARD_S_SUCCESS);
    EXPECT_LT(elapsedMs(start), 200);
    EXPECT_EQ(elsewhere.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_EQ(first.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
}

TEST_F(CardLock, RefusedTransactionGivesTheReaderLockBack) {
    token.pull();
    EXPECT_NE(first.lock(INFINITE), SCARD_S_SUCCESS);
    EXPECT_EQ(first.lockDepth(), 0u);
    Token::RtMutex readerLock;
    ASSERT_TRUE(readerLock.open(rig::readerName(0).c_str()));
    EXPECT_TRUE(readerLock.wait(0));
    readerLock.release();
}

TEST_F(CardLock, DisconnectDropsAHeldLock) {
    ASSERT_EQ(first.lock(INFINITE), SCARD_S_SUCCESS);
    ASSERT_EQ(first.disconnect(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_EQ(first.lockDepth(), 0u);
    EXPECT_TRUE(freeForOthers());
    EXPECT_EQ(second.lock(100), SCARD_S_SUCCESS);
    EXPECT_EQ(second.unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
}

}  // namespace
