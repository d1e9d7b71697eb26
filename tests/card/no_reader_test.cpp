// Run in a sandbox with no reader at all.
#include <gtest/gtest.h>

#include "card/context.h"
#include "card/database.h"

namespace {

TEST(NoReader, RefreshSucceedsWithNoList) {
    Token::Context context;
    ASSERT_EQ(context.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS);
    Token::Database db(context.getContext());
    EXPECT_EQ(db.refresh(), SCARD_S_SUCCESS);
    std::uint32_t index = 0;
    EXPECT_EQ(db.nextReader(index), nullptr);
    EXPECT_EQ(index, 0u);
}

}  // namespace
