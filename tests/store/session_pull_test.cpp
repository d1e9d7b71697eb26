// A token pulled out in the middle of a session.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "tests/store/session_output.h"
#include "tests/support/token_rig.h"

namespace {

using namespace std::chrono_literals;
using sessiontest::linesUntilLock;
using sessiontest::runSession;
using sessiontest::SessionRun;
using Lines = std::vector<std::string>;

// pullAt counts the session's commands from 1: the open's logout, then the VERIFY, then the
// operation's ID command. afterLock stops at what that point prints.
struct PullCase {
    const char* what;
    int pullAt;  // the k-th command of the session is never answered
    Lines afterLock;
};

TEST(SessionPull, PulledTokenIsCode2AndTheNextSessionOpensAtOnce) {
    const std::vector<PullCase> cases = {
        {"during the logout of the open", 1, {"Token locked", "Logging out", "Logging out"}},
        {"during the login",
         2,
         {"Token locked", "Logging out", "Logging in to token as ZurAZ", "Logging out"}},
        {"during the operation",
         3,
         {"Token locked", "Logging out", "Logging in to token as ZurAZ", "Logged in",
          "Logging out"}},
    };
    // One token serves every case; each case puts it back in before the next one starts.
    rig::PluggedToken plugged(0, emulator::TokenState::ready(1));

    for (const PullCase& c : cases) {
        SCOPED_TRACE(c.what);
        plugged.pullAtCommand(c.pullAt);
        bool operationReturned = false;
        const SessionRun run = runSession(LoginKind::User, 0, [&](Token::Card& card) {
            Token::GetTokenIdApdu id(4);
            SendApdu(id, card);
            operationReturned = true;
        });
        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->code, 2);
        EXPECT_EQ(run.error->status, 0);
        // In the first two cases the body never runs; in the third, SendApdu raises instead of
        // returning.
        EXPECT_FALSE(operationReturned);
        EXPECT_LE(run.elapsed, 3s);
        Lines expected = linesUntilLock(rig::readerName(0));
        expected.insert(expected.end(), c.afterLock.begin(), c.afterLock.end());
        EXPECT_EQ(run.out, expected);
        // The guard does not try to log out of a connection that is gone.
        EXPECT_EQ(run.err, Lines{"ERROR: Ошибка токена: ошибка коммуникации с токеном"});

        // Waits until the reader reports no card, so the next run sees code 18 rather than a stale
        // card.
        rig::waitForCard(0, false);
        const SessionRun absent = runSession(LoginKind::User, 0);
        ASSERT_TRUE(absent.error.has_value());
        EXPECT_EQ(absent.error->code, 18);

        plugged.insert();
        plugged.token().clearJournal();
        const SessionRun next = runSession(LoginKind::User, 0);
        EXPECT_FALSE(next.error.has_value());
        EXPECT_LE(next.elapsed, 1000ms);
        // The three commands are logout, VERIFY and logout: nothing left over from the pull is
        // repeated.
        EXPECT_EQ(plugged.token().journal().size(), 3u);
    }
}

}  // namespace
