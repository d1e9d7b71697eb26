// Every store operation with the token pulled out at each of its commands in turn: the
// operation fails the way it should (or gives its documented degraded result), nothing hangs,
// the next session opens at once, and the token holds only a state the operation may leave.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "store/enumeration.h"
#include "store/session.h"
#include "tests/store/enumeration_fixture.h"
#include "tests/store/fault_sweep_operations.h"
#include "tests/store/fault_sweep_watchdog.h"
#include "tests/support/captured_lines.h"
#include "tests/support/token_rig.h"

namespace {

using namespace std::chrono_literals;
using sweep::Expectation;
using sweep::kReader;
using sweep::Operation;

// Far beyond any run; a run that gets here hangs.
constexpr auto kHangLimit = 30s;
// A pulled token fails at once; only the exchanges before it take time.
constexpr auto kRunLimit = 3s;
// The session after a failure opens without waiting for a lock anybody still holds (a lock
// left held would end it with code 17 after its 500 ms wait; the margin is for a loaded machine).
constexpr auto kNextSessionLimit = 1000ms;

struct RunResult {
    std::optional<std::string> value;
    std::optional<rtError> error;
    std::string escaped;  // a failure of another kind that left the operation
    std::vector<std::string> err;
    std::chrono::milliseconds elapsed{0};
};

RunResult runBounded(const std::function<std::string()>& run, const std::string& what) {
    RunResult result;
    sweep::Watchdog watchdog(kHangLimit, what);
    rig::CapturedLines captured;
    const auto start = std::chrono::steady_clock::now();
    try {
        result.value = run();
    } catch (const rtError& e) {
        result.error = e;
    } catch (const std::exception& e) {
        result.escaped = e.what();
    } catch (...) {
        result.escaped = "a failure that is not rtError";
    }
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const std::string out = captured.out();
    const std::string err = captured.err();
    admintest::expectNoSecrets(out + err);
    result.err = admintest::splitLines(err);
    return result;
}

void expectOutcome(const RunResult& run, const Expectation& expected) {
    EXPECT_EQ(run.escaped, "");
    if (expected.code) {
        ASSERT_TRUE(run.error.has_value())
            << "expected code " << *expected.code << ", got the result " << run.value.value_or("");
        EXPECT_EQ(run.error->code, *expected.code) << run.error->message;
        EXPECT_NE(std::find(run.err.begin(), run.err.end(), "ERROR: " + run.error->message),
                  run.err.end())
            << "the failure was not written to the standard error stream";
    } else {
        ASSERT_FALSE(run.error.has_value())
            << "code " << run.error->code << ": " << run.error->message;
        EXPECT_EQ(run.value, expected.value);
    }
}

// After the token went back in, a session opens at once and reads the ID.
void expectNextSessionOpens() {
    const RunResult next =
        runBounded([] { return std::to_string(ReadTokenId(0)); }, "the session after the pull");
    ASSERT_FALSE(next.error.has_value())
        << "code " << next.error->code << ": " << next.error->message;
    EXPECT_EQ(next.value, std::to_string(sweep::kTokenId));
    EXPECT_LE(next.elapsed, kNextSessionLimit);
}

// The first count commands of a journal (all of them by default).
std::vector<emulator::Bytes> commands(const sweep::Journal& journal, std::size_t count = SIZE_MAX) {
    std::vector<emulator::Bytes> sent;
    for (std::size_t i = 0; i < journal.size() && i < count; ++i) {
        sent.push_back(journal[i].command);
    }
    return sent;
}

class FaultSweep : public testing::TestWithParam<Operation> {};

TEST_P(FaultSweep, TokenPulledAtEveryCommand) {
    const Operation& op = GetParam();

    RunResult clean;
    sweep::Journal journal;
    {
        rig::PluggedToken plugged(kReader, op.initial());
        plugged.token().clearJournal();
        const emulator::TokenState before = plugged.token().state();
        clean = runBounded(op.run, op.name + " on a token left in");
        journal = plugged.token().journal();
        ASSERT_EQ(clean.escaped, "");
        ASSERT_FALSE(clean.error.has_value())
            << "code " << clean.error->code << ": " << clean.error->message;
        EXPECT_EQ(op.leftBehind(before, plugged.token().state(), true), "");
    }
    const std::size_t n = journal.size();
    ASSERT_GE(n, 2u);

    for (std::size_t k = 1; k <= n; ++k) {
        const std::string what = op.name + " pulled at command " + std::to_string(k) + " of " +
                                 std::to_string(n) + " (" + admintest::headers(journal)[k - 1] +
                                 ")";
        SCOPED_TRACE(what);
        rig::PluggedToken plugged(kReader, op.initial());
        plugged.token().clearJournal();
        const emulator::TokenState before = plugged.token().state();
        plugged.pullAtCommand(static_cast<int>(k));

        const RunResult run = runBounded(op.run, what);

        // Pulled at the session's closing logout, the operation has already done its work.
        expectOutcome(run, k == n ? Expectation{std::nullopt, *clean.value} : op.cutAt(k, journal));
        EXPECT_LE(run.elapsed, kRunLimit);
        EXPECT_EQ(commands(plugged.token().journal()), commands(journal, k - 1))
            << "the commands before the pull are not the clean run's";
        plugged.pullAtCommand(0);
        try {
            rig::waitForCard(kReader, false);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the token was never pulled: the operation stopped before command "
                          << k << " (" << e.what() << ")";
        }
        EXPECT_EQ(op.leftBehind(before, plugged.token().state(), !run.error.has_value()), "");

        plugged.insert();
        expectNextSessionOpens();
        if (op.again) {
            const RunResult again = runBounded(op.again, what + ", then run again");
            EXPECT_EQ(again.escaped, "");
            if (again.error) {
                ADD_FAILURE() << "the token cannot be brought back into use: code "
                              << again.error->code << ": " << again.error->message;
            } else {
                EXPECT_EQ(op.leftBehind(before, plugged.token().state(), true), "");
            }
        }
    }
}

std::string caseName(const testing::TestParamInfo<Operation>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Properties, FaultSweep, testing::ValuesIn(sweep::propertyOperations()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Files, FaultSweep, testing::ValuesIn(sweep::fileOperations()), caseName);
INSTANTIATE_TEST_SUITE_P(Format, FaultSweep, testing::ValuesIn(sweep::formatOperations()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Name, FaultSweep, testing::ValuesIn(sweep::nameOperations()), caseName);

}  // namespace
