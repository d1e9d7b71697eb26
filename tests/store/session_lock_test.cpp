// Sessions against a token whose lock another process holds.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "emulator/token_state.h"
#include "store/enumeration.h"
#include "tests/lock/lock_holder_process.h"
#include "tests/store/session_output.h"
#include "tests/support/process.h"
#include "tests/support/token_rig.h"

namespace {

using namespace std::chrono_literals;
using sessiontest::linesUntilLock;
using sessiontest::runSession;
using sessiontest::SessionRun;

TEST(SessionLock, HeldLockFailsWithCode17AfterHalfASecond) {
    rig::PluggedToken plugged(0, emulator::TokenState::ready(1));
    locktest::LockHolderProcess holder(rig::readerName(0), 2000);
    ASSERT_TRUE(holder.waitForLine("held", 5s));

    const SessionRun run = runSession(LoginKind::User, 0);
    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->code, 17);
    EXPECT_GE(run.elapsed, 450ms);
    EXPECT_LE(run.elapsed, 1500ms);
    EXPECT_EQ(run.out, linesUntilLock(rig::readerName(0)));
    EXPECT_EQ(run.err,
              std::vector<std::string>{"ERROR: Ошибка токена: таймаут попытки блокировки"});
    // The token belongs to the lock holder: nothing was sent to it, no logout either.
    EXPECT_TRUE(plugged.token().journal().empty());

    // Once the holder lets go, the next session opens at once.
    ASSERT_TRUE(holder.waitForLine("released", 5s));
    const SessionRun next = runSession(LoginKind::User, 0);
    EXPECT_FALSE(next.error.has_value());
    EXPECT_LE(next.elapsed, 1000ms);
}

TEST(SessionLock, HeldLockOfAnotherReaderDoesNotDelay) {
    rig::PluggedToken first(0, emulator::TokenState::ready(1));
    rig::PluggedToken second(2, emulator::TokenState::ready(2));
    locktest::LockHolderProcess holder(rig::readerName(0), locktest::LockHolderProcess::kForever);
    ASSERT_TRUE(holder.waitForLine("held", 5s));

    const SessionRun other = runSession(LoginKind::User, 1);
    EXPECT_FALSE(other.error.has_value());
    EXPECT_LE(other.elapsed, 1000ms);
    ASSERT_GE(other.out.size(), 3u);
    EXPECT_EQ(other.out[2], "Connect to the token in '" + rig::readerName(2) + "' reader");

    const SessionRun held = runSession(LoginKind::User, 0);
    ASSERT_TRUE(held.error.has_value());
    EXPECT_EQ(held.error->code, 17);
}

// The holder is a session of this program in another process: it holds the reader's lock and
// the card transaction, which a connect would wait on without limit.
TEST(SessionLock, SessionOfAnotherProcessFailsTheNextWithCode17AfterHalfASecond) {
    rig::PluggedToken held(0, emulator::TokenState::ready(1));
    rig::PluggedToken free(2, emulator::TokenState::ready(0x00C0FFEE));
    rig::Process holder(
        rig::Command({ZKV_SESSION_HOLDER_PATH, "0"}).withOutput(rig::Stream::pipe()));
    ASSERT_TRUE(holder.waitForLine("held", 5s));
    held.token().clearJournal();

    const SessionRun run = runSession(LoginKind::User, 0);
    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->code, 17);
    EXPECT_GE(run.elapsed, 450ms);
    EXPECT_LE(run.elapsed, 1000ms);
    EXPECT_EQ(run.out, linesUntilLock(rig::readerName(0)));
    EXPECT_EQ(run.err,
              std::vector<std::string>{"ERROR: Ошибка токена: таймаут попытки блокировки"});
    EXPECT_TRUE(held.token().journal().empty());
    RecordProperty("session_wait_ms", static_cast<int>(run.elapsed.count()));

    std::vector<std::string> entries;
    const auto start = std::chrono::steady_clock::now();
    {
        sessiontest::CapturedOutput quiet;
        entries = EnumerateTokens();
    }
    const auto enumerationTime = std::chrono::steady_clock::now() - start;
    RecordProperty(
        "enumeration_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(enumerationTime).count()));
    EXPECT_LE(enumerationTime, 1500ms);
    EXPECT_EQ(entries,
              (std::vector<std::string>{"токен занят другой программой", "0x00C0FFEE <Unnamed>"}));
    EXPECT_TRUE(held.token().journal().empty());

    holder.kill();
    const SessionRun next = runSession(LoginKind::User, 0);
    EXPECT_FALSE(next.error.has_value()) << ::testing::PrintToString(next.err);
    EXPECT_LE(next.elapsed, 1000ms);
}

// Not a test of this program alone: what pcsc-lite does with a program that holds a
// transaction without taking the reader's lock. The session's connect waits until that
// transaction ends, however long it is; then the session proceeds, also when the holder
// resets the card on its way out or dies and pcscd resets it while cleaning up.
TEST(SessionLock, ForeignTransactionWithoutTheLockDelaysTheSession) {
    for (const char* ending : {"leave", "reset", "exit"}) {
        SCOPED_TRACE(ending);
        rig::PluggedToken held(0, emulator::TokenState::ready(1));
        rig::Process foreign(
            rig::Command({ZKV_FOREIGN_HOLDER_PATH, rig::readerName(0), "1500", ending})
                .withOutput(rig::Stream::pipe()));
        ASSERT_TRUE(foreign.waitForLine("held", 5s));

        const SessionRun run = runSession(LoginKind::User, 0);
        RecordProperty(std::string("session_wait_ms_") + ending,
                       static_cast<int>(run.elapsed.count()));
        EXPECT_FALSE(run.error.has_value()) << ::testing::PrintToString(run.err);
        EXPECT_GE(run.elapsed, 1000ms);
        EXPECT_TRUE(foreign.waitForLine("released", 1s));
        EXPECT_EQ(foreign.wait(), 0);
    }
}

}  // namespace
