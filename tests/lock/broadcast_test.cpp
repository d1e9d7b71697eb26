// The login/logout broadcast on the sandbox's private session bus.
#include "card/broadcast.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "tests/lock/signal_listener.h"
#include "tests/support/process.h"

namespace {

using locktest::LoginLogoutSignal;
using locktest::SignalListener;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The exact name that every broadcast must carry; expectLoginLogout compares it byte for byte with
// the first string argument of each received signal.
constexpr char kMessageName[] = "{D1C07249-B709-4da6-8ED2-239F3920DB01} Token Login/Logout message";
// Changing this variable, as the tests below do through ScopedEnv, is how a case points posts and
// new listeners at another bus or at none.
constexpr char kBusVar[] = "DBUS_SESSION_BUS_ADDRESS";

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
  public:
    // Records the current value before changing it so that the destructor can put it back. A null
    // value unsets the variable, which is how the "unset" case below is made.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The pointer from getenv may be overwritten by the setenv or unsetenv below, so the old
        // value is copied into a string first.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Restores exactly the earlier state: a variable that was absent is unset again rather than
    // set to an empty string.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the caller's string must outlive this object. Every caller here
    // passes kBusVar, which is a constant.
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> old_;
};

// A dbus-daemon of the test's own, to be killed while a connection to it is kept.
class OwnBus {
  public:
    // Starts dbus-daemon on the given socket with its output discarded. It then polls up to 200
    // times at 10 ms, about 2 s in all, for the socket file to appear. If the file never appears,
    // the constructor returns anyway and later connections simply fail.
    explicit OwnBus(const std::string& socket)
        : address_("unix:path=" + socket),
          daemon_(rig::Command({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--address=" + address_})
                      .withOutput(rig::Stream::null())
                      .withErrors(rig::Stream::null())) {
        for (int i = 0; i < 200; ++i) {
            struct stat st {};
            if (::stat(socket.c_str(), &st) == 0) return;
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
    const std::string& address() const { return address_; }
    // Ends the daemon while clients still hold connections to it, so posts meet a dead connection
    // rather than a missing address.
    void kill() { daemon_.kill(); }

  private:
    std::string address_;
    // daemon_ is built from address_, and members are initialised in declaration order, so
    // address_ has to stay declared above it.
    rig::Process daemon_;
};

class BroadcastTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skips outside the sandbox or without a bus address. listener_ has already connected to
        // that bus during construction, before SetUp runs.
        if (std::getenv("ZKV_SANDBOX") == nullptr || std::getenv(kBusVar) == nullptr) {
            GTEST_SKIP() << "needs scripts/pcsc-sandbox with a session bus";
        }
        ASSERT_TRUE(listener_.connected());
    }

    // Checks one received signal against the fixed object path, the message name and the two
    // expected parameters.
    static void expectLoginLogout(const LoginLogoutSignal& s, std::uint32_t w, std::uint32_t l) {
        EXPECT_EQ(s.path, "/ru/zkv/Token");
        EXPECT_EQ(s.messageName, kMessageName);
        EXPECT_EQ(s.wParam, w);
        EXPECT_EQ(s.lParam, l);
    }

    SignalListener listener_;
};

// Two identical posts must arrive as two signals, not merged into one. The largest 32-bit lParam
// must come through unchanged.
TEST_F(BroadcastTest, EachPostIsExactlyOneSignalWithTheNameAndParameters) {
    Token::postLoginLogoutMessage(0, 0);
    Token::postLoginLogoutMessage(0, 0);
    Token::postLoginLogoutMessage(7, 0xFFFFFFFFu);
    const auto seen = listener_.collect();
    ASSERT_EQ(seen.size(), 3u);
    expectLoginLogout(seen[0], 0, 0);
    expectLoginLogout(seen[1], 0, 0);
    expectLoginLogout(seen[2], 7, 0xFFFFFFFFu);
    // A unique sender name that is the same for the first and third posts means the poster reused
    // one bus connection.
    EXPECT_EQ(seen[0].sender, seen[2].sender) << "one connection is kept for the process";
}

// Posts made while a hold is on are kept, in order, until the outermost hold is released.
TEST_F(BroadcastTest, HeldPostsGoOutInOrderWhenTheOutermostHoldIsReleased) {
    // Trace: the hold count goes to 1 and post 1 is kept; it goes to 2 and post 2 is kept; release
    // brings it to 1; post 3 is still kept because a hold remains.
    Token::holdLoginLogoutMessages();
    Token::postLoginLogoutMessage(1, 0);
    Token::holdLoginLogoutMessages();
    Token::postLoginLogoutMessage(2, 0);
    Token::releaseLoginLogoutMessages();
    Token::postLoginLogoutMessage(3, 0);
    // Waits for 100 ms of quiet; none of the three posts may have gone out yet.
    EXPECT_TRUE(listener_.collect(milliseconds(100)).empty());

    // The outermost release sends all three kept posts, in posting order 1, 2, 3.
    Token::releaseLoginLogoutMessages();
    const auto seen = listener_.collect();
    ASSERT_EQ(seen.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) expectLoginLogout(seen[i], i + 1, 0);

    // An unmatched release holds nothing back afterwards.
    Token::releaseLoginLogoutMessages();
    Token::postLoginLogoutMessage(4, 0);
    const auto after = listener_.collect();
    ASSERT_EQ(after.size(), 1u);
    expectLoginLogout(after[0], 4, 0);
}

// No usable bus: the post is skipped quietly and quickly, and never starts a bus.
TEST_F(BroadcastTest, WithoutAUsableBusNothingHappens) {
    // Each entry leaves no usable bus in a different way: unset, empty, an autolaunch address that
    // could start a bus, a socket that does not exist, text that is not an address, and a TCP
    // address.
    const char* addresses[] = {
        nullptr,          "",
        "autolaunch:",    "unix:path=/nonexistent/bus",
        "not an address", "tcp:host=127.0.0.1,port=9",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address == nullptr ? "unset" : address);
        // Restored at the end of each iteration, so the next case starts from the sandbox's
        // address.
        ScopedEnv env(kBusVar, address);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const auto start = Clock::now();
        Token::postLoginLogoutMessage(0, 0);
        const auto took = Clock::now() - start;
        // A failed post must print nothing on either stream.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_LT(took, milliseconds(500));
    }
    // The listener kept the sandbox bus it joined at construction, so it would have seen any post
    // that reached that bus.
    EXPECT_TRUE(listener_.collect().empty());

    // With the variable restored, a post goes out again, so an earlier failed attempt must not
    // stop later ones.
    Token::postLoginLogoutMessage(0, 0);
    EXPECT_EQ(listener_.collect().size(), 1u) << "the bus is used again once it is there";
}

TEST_F(BroadcastTest, SurvivesTheBusGoingAway) {
    OwnBus bus(std::string(std::getenv("ZKV_SANDBOX_DIR")) + "/own-bus");
    {
        // Posts are pointed at the test's own bus only inside this block. onOwnBus is constructed
        // afterwards, so it reads and joins that bus.
        ScopedEnv env(kBusVar, bus.address().c_str());
        SignalListener onOwnBus;
        ASSERT_TRUE(onOwnBus.connected());
        Token::postLoginLogoutMessage(0, 0);
        EXPECT_EQ(onOwnBus.collect().size(), 1u);

        // After the daemon dies, the two posts meet a dead connection. They must print nothing and
        // must not end the test process.
        bus.kill();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        Token::postLoginLogoutMessage(0, 0);
        Token::postLoginLogoutMessage(0, 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // The variable is restored here; nothing from the dead-bus posts reached the sandbox bus, and
    // the next post must reach it again.
    EXPECT_TRUE(listener_.collect().empty());
    Token::postLoginLogoutMessage(0, 0);
    EXPECT_EQ(listener_.collect().size(), 1u);
}

// A forked child must not write on the connection it shares with its parent.
TEST_F(BroadcastTest, ForkedChildPostsOnAConnectionOfItsOwn) {
    // The parent posts first so that a connection exists before the fork and the child inherits
    // it.
    Token::postLoginLogoutMessage(0, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child posts and then leaves through _exit, which runs no exit handlers or static
        // destructors in the child.
        Token::postLoginLogoutMessage(1, 0);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have ended normally with status 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Token::postLoginLogoutMessage(2, 0);

    const auto seen = listener_.collect();
    ASSERT_EQ(seen.size(), 3u);
    expectLoginLogout(seen[0], 0, 0);
    expectLoginLogout(seen[1], 1, 0);
    expectLoginLogout(seen[2], 2, 0);
    // A sender that differs from the parent's shows that the child opened a connection of its own.
    EXPECT_NE(seen[1].sender, seen[0].sender);
    EXPECT_EQ(seen[2].sender, seen[0].sender) << "the parent's connection still works";
}

// Averages 200 posts and allows each at most 2 ms. All 200 must still arrive, each with the
// expected name and parameters.
TEST_F(BroadcastTest, PostIsCheap) {
    constexpr int kPosts = 200;
    const auto start = Clock::now();
    for (int i = 0; i < kPosts; ++i) Token::postLoginLogoutMessage(0, 0);
    const auto perPost =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start) / kPosts;
    std::cout << "one post costs " << perPost.count() << " us" << std::endl;
    EXPECT_LT(perPost, milliseconds(2));
    const auto seen = listener_.collect();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kPosts));
    for (const auto& s : seen) expectLoginLogout(s, 0, 0);
}

}  // namespace
