// The reader lock across processes and on the file system. These tests need the sandbox's
// private /run/lock.
#include "card/rtmutex.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/lock/lock_holder_process.h"

namespace {

using locktest::LockHolderProcess;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The largest 32-bit value, passed to wait where the tests expect no time limit.
constexpr unsigned long kInfinite = 0xFFFFFFFFUL;
// What "at once" may take on a loaded machine; a wait that really waited would take at least
// its 500 ms (or never end).
constexpr long kPromptMs = 250;

// Whole milliseconds since start, truncated by duration_cast.
long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

class LockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("ZKV_SANDBOX") == nullptr) GTEST_SKIP() << "needs scripts/pcsc-sandbox";
    }

    // A reader name of this test alone, so tests never share a lock.
    static std::string reader(const std::string& suffix = "") {
        // Gives suite name, ".", test name, then suffix, for example
        // "LockTest.KilledHolderLeavesTheLockFree". Suffixes give one test several readers.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "." + info->name() + suffix;
    }
};

struct DirCount {
    int files = 0;
    int others = 0;
};

// Returns zeros if /run/lock cannot be opened. It uses lstat so a symlink is counted among others
// rather than followed; an entry whose lstat fails is counted among others too.
DirCount countLockDirectory() {
    DirCount count;
    DIR* dir = ::opendir("/run/lock");
    if (dir == nullptr) return count;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::lstat(("/run/lock/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ++count.files;
        } else {
            ++count.others;
        }
    }
    ::closedir(dir);
    return count;
}

// A default-constructed mutex is closed, so every call fails and open(nullptr) leaves it closed.
// Once opened, a release without a wait fails, close succeeds, and a wait afterwards fails again.
TEST_F(LockTest, ClosedLockRefusesEverything) {
    Token::RtMutex mutex;
    EXPECT_FALSE(mutex.isOpen());
    EXPECT_FALSE(mutex.wait(0));
    EXPECT_FALSE(mutex.release());
    EXPECT_FALSE(mutex.close());
    EXPECT_FALSE(mutex.open(nullptr));
    EXPECT_FALSE(mutex.isOpen());

    ASSERT_TRUE(mutex.open(reader().c_str()));
    EXPECT_TRUE(mutex.isOpen());
    EXPECT_FALSE(mutex.release()) << "release of a lock that is not held";
    EXPECT_TRUE(mutex.close());
    EXPECT_FALSE(mutex.isOpen());
    EXPECT_FALSE(mutex.wait(0));
}

// Opening twice, or closing while held, must not leave the reader locked for others.
TEST_F(LockTest, CloseAndReopenGiveUpAHeldLock) {
    Token::RtMutex first;
    Token::RtMutex other;
    ASSERT_TRUE(first.open(reader("A").c_str()));
    ASSERT_TRUE(other.open(reader("A").c_str()));

    // The second wait by first nests. other cannot take the lock with a zero timeout, even though
    // it is in the same process.
    ASSERT_TRUE(first.wait(0));
    ASSERT_TRUE(first.wait(0));
    EXPECT_FALSE(other.wait(0));
    // close must give up both nested holds at once.
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(other.wait(0)) << "close left the lock held";
    EXPECT_TRUE(other.release());

    // first takes the lock of A and is then reopened on B without a release; the reopen must drop
    // the hold on A.
    ASSERT_TRUE(first.open(reader("A").c_str()));
    ASSERT_TRUE(first.wait(0));
    ASSERT_TRUE(first.open(reader("B").c_str()));
    EXPECT_FALSE(first.release()) << "the new lock is not held";
    EXPECT_TRUE(other.wait(0)) << "reopening left the old lock held";
}

// The nesting count belongs to one object: a second object on the same reader in the same
// process is another owner and has to wait.
TEST_F(LockTest, TwoObjectsOnOneReaderExcludeEachOther) {
    Token::RtMutex a;
    Token::RtMutex b;
    ASSERT_TRUE(a.open(reader().c_str()));
    ASSERT_TRUE(b.open(reader().c_str()));
    ASSERT_TRUE(a.wait(0));
    // b fails even with a 50 ms wait, although a is in the same process.
    EXPECT_FALSE(b.wait(50));
    ASSERT_TRUE(a.release());
    EXPECT_TRUE(b.wait(0));
    EXPECT_TRUE(b.release());
}

TEST_F(LockTest, HostileNamesGiveDistinctSharedFilesInsideTheLockDirectory) {
    const std::vector<std::string> names = {
        "../escape",
        "a/b",
        "a%2Fb",
        "..",
        "",
        std::string(400, 'n') + "1",
        std::string(400, 'n') + "2",
        "Считыватель",
        "\xd1\xf7\xe8\xf2\xfb\xe2",
        "tab\there",
    };
    const DirCount before = countLockDirectory();
    // With a 077 umask, new files would get no group or other bits. The 0666 check below can only
    // pass if the lock code sets the mode regardless of the umask.
    const mode_t oldMask = ::umask(077);
    std::vector<std::unique_ptr<Token::RtMutex>> locks;
    for (const std::string& name : names) {
        locks.push_back(std::make_unique<Token::RtMutex>());
        EXPECT_TRUE(locks.back()->open((reader() + name).c_str())) << name;
    }
    ::umask(oldMask);

    const DirCount after = countLockDirectory();
    // Each name adds exactly one regular file, so no two names share one. This covers the two
    // 401-character names that differ only in their last character.
    EXPECT_EQ(after.files - before.files, static_cast<int>(names.size()));
    EXPECT_EQ(after.others, before.others) << "something other than a plain file was made";
    for (const std::string& name : names) {
        struct stat st {};
        ASSERT_EQ(::lstat(Token::lockFilePathFor(reader() + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0666u) << "other users' programs must be able to use it";
    }
    // Distinct files: every lock can be held at the same time.
    for (auto& lock : locks) EXPECT_TRUE(lock->wait(0));
}

TEST_F(LockTest, RefusesALockPathThatIsNotAPlainFile) {
    const std::string target = std::string(std::getenv("ZKV_SANDBOX_DIR")) + "/victim";
    // The target is made with mode 0600, so a chmod through a followed link would show up in the
    // check below. close returns 0 only if open succeeded.
    ASSERT_EQ(::close(::open(target.c_str(), O_CREAT | O_WRONLY, 0600)), 0);

    struct Case {
        const char* what;
        // Capture-free lambdas convert to this plain function pointer.
        int (*make)(const std::string& path, const std::string& target);
    };
    const Case cases[] = {
        {"symlink", [](const std::string& p,
                       const std::string& t) { return ::symlink(t.c_str(), p.c_str()); }},
        {"dangling symlink",
         [](const std::string& p, const std::string& t) {
             // This target does not exist; following the link on open would create it, which the
             // last check detects.
             return ::symlink((t + ".missing").c_str(), p.c_str());
         }},
        {"directory",
         [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0777); }},
        {"fifo",
         [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0666); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = reader(c.what);
        ASSERT_EQ(c.make(Token::lockFilePathFor(name), target), 0);
        Token::RtMutex mutex;
        const auto start = Clock::now();
        EXPECT_FALSE(mutex.open(name.c_str()));
        // Opening a FIFO for reading without a writer can block, so an open that hung on it would
        // exceed this bound.
        EXPECT_LT(msSince(start), 1000);
        EXPECT_FALSE(mutex.isOpen());
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the link target was touched";
    // access must fail, meaning no file was created at the dangling link's target.
    EXPECT_NE(::access((target + ".missing").c_str(), F_OK), 0) << "a dangling link was followed";
}

TEST_F(LockTest, WaitsOnAnotherProcessTimeOutOnTimeAndInfiniteWaitsFollowTheRelease) {
    // The holder keeps the lock for 2000 ms after printing "held"; the wait for that line allows
    // up to 5 s for start-up.
    LockHolderProcess holder(reader(), 2000);
    ASSERT_TRUE(holder.waitForLine("held", milliseconds(5000)));
    // Taken after "held" is read, so it is slightly later than the real take. The 1800–2800 ms
    // window below allows for that delay.
    const auto heldAt = Clock::now();

    Token::RtMutex mutex;
    ASSERT_TRUE(mutex.open(reader().c_str()));
    auto start = Clock::now();
    EXPECT_FALSE(mutex.wait(0));
    EXPECT_LT(msSince(start), kPromptMs);

    start = Clock::now();
    EXPECT_FALSE(mutex.wait(500));
    const long timedOut = msSince(start);
    std::cout << "wait(500) on a held lock returned after " << timedOut << " ms" << std::endl;
    // A 500 ms timeout must return within the 450–900 ms window.
    EXPECT_GE(timedOut, 450);
    EXPECT_LE(timedOut, 900);

    // The infinite wait returns once the holder releases, about 2000 ms after it took the lock.
    EXPECT_TRUE(mutex.wait(kInfinite));
    const long acquired = msSince(heldAt);
    std::cout << "wait(INFINITE) got the lock " << acquired << " ms after the holder took it"
              << std::endl;
    EXPECT_GE(acquired, 1800);
    EXPECT_LE(acquired, 2800);
    // Exit status 0 means the holder released the lock and printed "released".
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_TRUE(mutex.release());
}

TEST_F(LockTest, TimedWaitSucceedsWhenTheHolderLetsGoInTime) {
    // The holder lets go after 300 ms, so a wait of up to 2000 ms should succeed in well under 1
    // s.
    LockHolderProcess holder(reader(), 300);
    ASSERT_TRUE(holder.waitForLine("held", milliseconds(5000)));
    Token::RtMutex mutex;
    ASSERT_TRUE(mutex.open(reader().c_str()));
    const auto start = Clock::now();
    EXPECT_TRUE(mutex.wait(2000));
    EXPECT_LT(msSince(start), 1000);
    EXPECT_TRUE(mutex.release());
}

TEST_F(LockTest, KilledHolderLeavesTheLockFree) {
    // The holder keeps the lock until it is killed. After the kill the lock must be free at once,
    // with no timeout to run out.
    LockHolderProcess holder(reader(), LockHolderProcess::kForever);
    ASSERT_TRUE(holder.waitForLine("held", milliseconds(5000)));
    Token::RtMutex mutex;
    ASSERT_TRUE(mutex.open(reader().c_str()));
    EXPECT_FALSE(mutex.wait(100));

    holder.kill();
    const auto start = Clock::now();
    EXPECT_TRUE(mutex.wait(0)) << "an owner that died counts as gone";
    EXPECT_LT(msSince(start), kPromptMs);
    EXPECT_TRUE(mutex.release());
}

// Three waits make a count of 3. Another process must get the lock only after the third release,
// and each 300 ms check in between must miss "held".
TEST_F(LockTest, NestedHoldIsCountedAndFreedByTheOutermostRelease) {
    Token::RtMutex mutex;
    ASSERT_TRUE(mutex.open(reader().c_str()));
    ASSERT_TRUE(mutex.wait(500));
    const auto start = Clock::now();
    ASSERT_TRUE(mutex.wait(500));
    ASSERT_TRUE(mutex.wait(kInfinite));
    EXPECT_LT(msSince(start), kPromptMs) << "a nested wait must not wait";

    // A hold of 0 ms: the other process releases as soon as it takes the lock, then exits 0.
    LockHolderProcess other(reader(), 0);
    ASSERT_TRUE(other.waitForLine("open", milliseconds(5000)));
    EXPECT_FALSE(other.waitForLine("held", milliseconds(300)));
    EXPECT_TRUE(mutex.release());
    EXPECT_FALSE(other.waitForLine("held", milliseconds(300)));
    EXPECT_TRUE(mutex.release());
    EXPECT_FALSE(other.waitForLine("held", milliseconds(300)));
    EXPECT_TRUE(mutex.release());
    EXPECT_TRUE(other.waitForLine("held", milliseconds(2000)));
    EXPECT_EQ(other.wait(), 0);
    EXPECT_FALSE(mutex.release()) << "more releases than waits";
}

// A holder keeps the lock of reader A forever. Reader B's lock must still be free at once, while
// A's stays taken.
TEST_F(LockTest, LocksOfDifferentReadersAreIndependent) {
    LockHolderProcess holder(reader("A"), LockHolderProcess::kForever);
    ASSERT_TRUE(holder.waitForLine("held", milliseconds(5000)));
    Token::RtMutex a;
    Token::RtMutex b;
    ASSERT_TRUE(a.open(reader("A").c_str()));
    ASSERT_TRUE(b.open(reader("B").c_str()));
    const auto start = Clock::now();
    EXPECT_TRUE(b.wait(500));
    EXPECT_LT(msSince(start), kPromptMs);
    EXPECT_FALSE(a.wait(0));
    EXPECT_TRUE(b.release());
}

}  // namespace
