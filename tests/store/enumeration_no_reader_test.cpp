// A machine without any smart-card reader: the token list is empty, not a failure, and an
// operation on a token finds none.

#include <gtest/gtest.h>

#include "store/enumeration.h"
#include "tests/store/captured_run.h"

namespace {

TEST(NoReader, TokenListIsEmpty) {
    const auto run = storetest::captureRun([] { return EnumerateTokens(); });
    ASSERT_TRUE(run.value.has_value());
    EXPECT_TRUE(run.value->empty());
    EXPECT_FALSE(run.error.has_value());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Establish resource-manger context\nSnapshot tokens in the system\n");
}

TEST(NoReader, OperationOnATokenFindsNone) {
    const auto run = storetest::captureRun([] { return ReadTokenFreeSpace(0); });
    ASSERT_TRUE(run.error.has_value());
    EXPECT_EQ(run.error->code, 18);
    EXPECT_EQ(run.err, "ERROR: Ошибка токена: не найдено доступного токена\n");
}

}  // namespace
