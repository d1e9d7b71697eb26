/*
 * Checks two small owning buffers. CharString builds a multi-string by appending NUL-terminated
 * pieces and can hand its storage out through release, which leaves it empty. A move of
 * AutoAllocPtr carries the context and length over, and the source's length goes back to -1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "card/auto_alloc_ptr.h"
#include "card/char_string.h"

namespace {

TEST(CharString, AppendsBuildAMultiString) {
    Token::CharString list;
    EXPECT_EQ(list.length(), 0u);
    list.append("Reader A");
    list.append("Reader C");
    list.append("");
    // Each append adds the text plus its NUL: 8+1 bytes for each reader name, and 1 for the empty
    // string. That gives 19 bytes ending in a double NUL.
    ASSERT_EQ(list.length(), 9u + 9u + 1u);
    EXPECT_EQ(std::memcmp(list.data(), "Reader A\0Reader C\0\0", list.length()), 0);

    char* owned = list.release();
    EXPECT_EQ(list.data(), nullptr);
    EXPECT_EQ(list.length(), 0u);
    EXPECT_STREQ(owned + 9, "Reader C");
    delete[] owned;
}

TEST(CharString, FromTextAndAssign) {
    Token::CharString name("abc");
    EXPECT_EQ(name.length(), 4u);
    EXPECT_STREQ(name.data(), "abc");
    name.assign("xy\0z", 4);  // exactly the bytes given, NULs included
    EXPECT_EQ(name.length(), 4u);
    EXPECT_EQ(std::memcmp(name.data(), "xy\0z", 4), 0);
}

TEST(AutoAllocPtr, MoveTakesPointerAndLength) {
    Token::AutoAllocPtr<char*> a(0x1234);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(a.length(), -1);
    a.setLength(0x8010002E);  // an error code stands in the length of a failed call

    Token::AutoAllocPtr<char*> b(std::move(a));
    EXPECT_EQ(b.getContext(), 0x1234);
    EXPECT_EQ(b.length(), 0x8010002E);
    EXPECT_EQ(a.length(), -1);
}

}  // namespace
