// A session without a reachable resource manager. pcsc-lite reads its socket name once per
// process, so this runs as a program of its own that points it nowhere before any PC/SC call.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/store/session_output.h"

namespace {

TEST(SessionNoService, ContextFailureIsCode3) {
    ASSERT_EQ(setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm", 1), 0);
    const sessiontest::SessionRun run = sessiontest::runSession(LoginKind::User, 0);
    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->code, 3);
    EXPECT_EQ(run.out, std::vector<std::string>{"Establish resource-manger context"});
    EXPECT_EQ(run.err,
              std::vector<std::string>{"ERROR: Ошибка токена: не удалось найти менеджер ресурсов"});
}

}  // namespace
