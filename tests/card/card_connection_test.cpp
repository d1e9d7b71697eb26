/*
 * Runs Token::Database, locateCards and Token::Card against emulated tokens plugged into rig
 * readers. The fixture establishes a user-scope PC/SC context before each test. slots() refreshes
 * a fresh Database and walks nextReader from index 0, checking that each call moves the index to
 * the count of names returned so far. The Snapshot tests fix which readers count as slots. The
 * Connection tests cover connecting, exchanging commands, disconnecting on destruction, and
 * failures that must leave state untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/apdu.h"
#include "card/card.h"
#include "card/card_types.h"
#include "card/context.h"
#include "card/database.h"
#include "tests/support/card_connect.h"
#include "tests/support/token_rig.h"

namespace {

emulator::TokenState ready(std::uint32_t id) {
    return emulator::TokenState::ready(id);
}

class CardTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(context.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS); }

    // The reader names of every slot, visiting from index 0 as the token store does.
    std::vector<std::string> slots() {
        Token::Database db(context.getContext());
        EXPECT_EQ(db.refresh(), SCARD_S_SUCCESS);
        std::vector<std::string> names;
        std::uint32_t index = 0;
        // nextReader returns null when no slot is left, so the loop ends on the first null;
        // otherwise it moves index one past the slot it returned.
        while (const char* name = db.nextReader(index)) {
            names.push_back(name);
            EXPECT_EQ(index, names.size());
        }
        return names;
    }

    Token::Context context;
};

using Snapshot = CardTest;

TEST_F(Snapshot, SlotsCountOnlyReadersHoldingAToken) {
    // Only readers 0 and 2 hold tokens, so the slot list has two names with no gap for reader 1.
    rig::PluggedToken a(0, ready(1)), c(2, ready(2));
    EXPECT_EQ(slots(), (std::vector<std::string>{rig::readerName(0), rig::readerName(2)}));

    Token::Database db(context.getContext());
    ASSERT_EQ(db.refresh(), SCARD_S_SUCCESS);
    // The index counts slots, not readers: slot 1 is reader 2, and the index becomes 2 afterwards.
    std::uint32_t index = 1;
    EXPECT_EQ(db.nextReader(index), rig::readerName(2));
    EXPECT_EQ(index, 2u);
    // Indexes at or past the slot count, up to the largest 32-bit value, give null and leave the
    // index as it was.
    for (std::uint32_t beyond : {2u, 3u, 0xFFFFFFFFu}) {
        index = beyond;
        EXPECT_EQ(db.nextReader(index), nullptr) << beyond;
        EXPECT_EQ(index, beyond);
    }
}

TEST_F(Snapshot, OnlyTheFirstTenReadersAreExamined) {
    // At least 11 readers are needed so that reader index 10, the eleventh, exists.
    ASSERT_GE(rig::readerCount(), 11);
    {
        rig::PluggedToken tenth(9, ready(9));
        EXPECT_EQ(slots(), std::vector<std::string>{rig::readerName(9)});
    }
    rig::PluggedToken eleventh(10, ready(10));
    // The token in the eleventh reader lies past the examined range, so there are no slots.
    EXPECT_TRUE(slots().empty());
}

TEST_F(Snapshot, NoTokenAndPulledTokens) {
    EXPECT_TRUE(slots().empty());
    rig::PluggedToken t(3, ready(3));
    EXPECT_EQ(slots().size(), 1u);
    t.pull();
    EXPECT_TRUE(slots().empty());
    t.insert();
    EXPECT_EQ(slots(), std::vector<std::string>{rig::readerName(3)});
}

TEST_F(Snapshot, FailedRefreshLeavesNoList) {
    rig::PluggedToken t(0, ready(1));
    Token::Database db(context.getContext());
    ASSERT_EQ(db.refresh(), SCARD_S_SUCCESS);
    std::uint32_t index = 0;
    ASSERT_NE(db.nextReader(index), nullptr);

    db.setContext(context.getContext() + 1);  // not a context of this process
    EXPECT_NE(db.refresh(), SCARD_S_SUCCESS);
    index = 0;
    // After the failed refresh, the earlier list is gone as well, so nothing is found even from
    // index 0.
    EXPECT_EQ(db.nextReader(index), nullptr);
}

TEST_F(Snapshot, LocateCardsMarksOnlyRegisteredAtrs) {
    rig::PluggedToken t(1, ready(1));
    const std::string present = rig::readerName(1), empty = rig::readerName(0);
    SCARD_READERSTATE states[2] = {};
    states[0].szReader = empty.c_str();
    states[1].szReader = present.c_str();
    // The card-type names form a multi-string, and the literal's own NUL supplies the final
    // terminator. Only reader 1 holds a token, so only states[1] gets ATRMATCH.
    ASSERT_EQ(Token::locateCards(context.getContext(), "UsbToken\0", states, 2), SCARD_S_SUCCESS);
    EXPECT_EQ(states[0].dwEventState & SCARD_STATE_ATRMATCH, 0u);
    EXPECT_NE(states[1].dwEventState & SCARD_STATE_ATRMATCH, 0u);
    // Naming an unregistered card type fails the whole call with SCARD_E_UNKNOWN_CARD.
    EXPECT_EQ(Token::locateCards(context.getContext(), "OtherCard\0", states, 2),
              SCARD_E_UNKNOWN_CARD);
}

using Connection = CardTest;

TEST_F(Connection, ExchangesCommandsWithTheToken) {
    rig::PluggedToken t(0, ready(0x01020304));
    Token::Card card(context.getContext());
    DWORD protocol = 0;
    ASSERT_EQ(card.connect(rig::readerName(0).c_str(), SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &protocol),
              SCARD_S_SUCCESS);
    EXPECT_NE(protocol, 0u);
    EXPECT_EQ(card.activeProtocol(), protocol);

    Token::GetTokenIdApdu id(4);
    ASSERT_EQ(id.transmit(card), SCARD_S_SUCCESS);
    EXPECT_EQ(id.statusWord(), 0x9000);
    ASSERT_EQ(id.responseLength(), 4u);
    // The token id 0x01020304 comes back low byte first: 04 03 02 01.
    EXPECT_EQ(std::vector<std::uint8_t>(id.responseData(), id.responseData() + 4),
              (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01}));
}

TEST_F(Connection, FailedConnectLeavesTheCardUnconnected) {
    Token::Card card(context.getContext());
    // Reader 5 holds no token, so connect fails. The card keeps handle 0, and lock reports an
    // invalid handle.
    EXPECT_NE(rig::connectCard(card, 5), SCARD_S_SUCCESS);
    EXPECT_EQ(card.handle(), 0);
    EXPECT_EQ(card.lock(0), SCARD_E_INVALID_HANDLE);  // no reader lock was opened either
}

TEST_F(Connection, DestroyingAConnectedCardDisconnects) {
    rig::PluggedToken t(0, ready(1));
    const std::string reader = rig::readerName(0);
    auto shared = std::make_unique<Token::Card>(context.getContext());
    ASSERT_EQ(shared->connect(reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1),
              SCARD_S_SUCCESS);
    Token::Card exclusive(context.getContext());
    EXPECT_EQ(exclusive.connect(reader.c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1),
              SCARD_E_SHARING_VIOLATION);
    shared.reset();
    EXPECT_EQ(exclusive.connect(reader.c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1),
              SCARD_S_SUCCESS);
}

TEST_F(Connection, ReaderNameFailureLeavesTheNameUnchanged) {
    rig::PluggedToken t(0, ready(1));
    Token::Card card(context.getContext());
    ASSERT_EQ(card.connect(rig::readerName(0).c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1),
              SCARD_S_SUCCESS);
    Token::CharString name("unchanged");
    // vpcd readers have no system name.
    EXPECT_NE(card.readerName(name, true), SCARD_S_SUCCESS);
    // The failed lookup must not touch the CharString: the text stays, and its length of 10 is 9
    // characters plus the NUL.
    EXPECT_STREQ(name.data(), "unchanged");
    EXPECT_EQ(name.length(), 10u);
}

TEST_F(Connection, TokenPulledMidCommandIsAFailedExchange) {
    rig::PluggedToken t(0, ready(1));
    Token::Card card(context.getContext());
    ASSERT_EQ(rig::connectCard(card, 0), SCARD_S_SUCCESS);
    // The token goes away at the second command. The first exchange works; the read then fails
    // with no response data and status word 0, and later commands on the card fail too.
    t.pullAtCommand(2);
    Token::GetTokenIdApdu first(4);
    ASSERT_EQ(first.transmit(card), SCARD_S_SUCCESS);

    Token::ReadBinaryApdu read(0, 0);
    EXPECT_NE(read.transmit(card), SCARD_S_SUCCESS);
    EXPECT_EQ(read.responseLength(), 0u);
    EXPECT_EQ(read.statusWord(), 0);
    Token::GetTokenIdApdu after(4);
    EXPECT_NE(after.transmit(card), SCARD_S_SUCCESS);
}

}  // namespace
