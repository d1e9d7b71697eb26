// A plugged virtual token answers through a real pcscd; pulling it out is seen by PC/SC.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tests/emulator/pcsc_client.h"
#include "tests/emulator/token_client.h"
#include "tests/support/token_rig.h"

namespace emulator::test {
namespace {

using Clock = std::chrono::steady_clock;

// In these tests the answer to this command is the token id, lowest byte first, followed by 90 00.
const Bytes kGetId = hex("00 CA 01 81 04");

// Uses the steady clock, so changes to the wall clock do not affect the measured delays.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A failed exchange: PC/SC reports an error, or an answer too short to hold a status word.
bool failed(const Exchange& e) {
    return e.rc != SCARD_S_SUCCESS || e.answer.size() < 2;
}

// The later tests use readers 0 to 5, hence the minimum of six. Names show readers 0 and 1 sharing
// "Virtual Reader 0" with a different last byte, and reader ports counting up from reader 0.
TEST(Rig, ReaderNamesAndPortsFollowTheSandbox) {
    EXPECT_GE(rig::readerCount(), 6);
    EXPECT_EQ(rig::readerName(0), "Virtual Reader 0 00 00");
    EXPECT_EQ(rig::readerName(1), "Virtual Reader 0 00 01");
    EXPECT_EQ(rig::readerName(2), "Virtual Reader 1 00 00");
    EXPECT_EQ(rig::readerPort(3), rig::readerPort(0) + 3);
}

TEST(PcscBridge, PluggedTokenAnswersThroughPcscd) {
    rig::PluggedToken plugged(0, TokenState::ready(0x01020304));
    PcscConnection pcsc;
    ASSERT_EQ(pcsc.connect(rig::readerName(0)), SCARD_S_SUCCESS);
    // The ATR that pcscd reports must be the emulator's own.
    EXPECT_EQ(pcsc.atr(), VirtualToken::atr());
    const Exchange id = pcsc.transmit(kGetId);
    ASSERT_EQ(id.rc, SCARD_S_SUCCESS);
    // Id 0x01020304 comes back as 04 03 02 01, then the status bytes 90 00.
    EXPECT_EQ(id.answer, hex("04 03 02 01 90 00"));
    // The token's journal must end with this very command and response, which shows the answer
    // came from the emulator and not from elsewhere.
    const auto journal = plugged.token().journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().command, kGetId);
    EXPECT_EQ(journal.back().response, id.answer);
}

TEST(PcscBridge, CommandDelaySlowsEveryAnswer) {
    rig::PluggedToken plugged(0, TokenState::ready(0x01020304));
    PcscConnection pcsc;
    ASSERT_EQ(pcsc.connect(rig::readerName(0)), SCARD_S_SUCCESS);
    // With a 60 ms delay the answer takes at least 60 ms. With the delay back at 0 it must come in
    // under 60 ms.
    plugged.setCommandDelay(60);
    const auto slow = Clock::now();
    EXPECT_EQ(pcsc.transmit(kGetId).answer, hex("04 03 02 01 90 00"));
    EXPECT_GE(millisecondsSince(slow), 60.0);
    plugged.setCommandDelay(0);
    const auto quick = Clock::now();
    EXPECT_EQ(pcsc.transmit(kGetId).answer, hex("04 03 02 01 90 00"));
    EXPECT_LT(millisecondsSince(quick), 60.0);
}

TEST(PcscBridge, PullAndInsertAreSeenByPcscd) {
    rig::PluggedToken plugged(1, TokenState::ready(7));
    PcscConnection pcsc;
    ASSERT_EQ(pcsc.connect(rig::readerName(1)), SCARD_S_SUCCESS);
    ASSERT_FALSE(failed(pcsc.transmit(kGetId)));

    // Times how long pull() takes to return; the figure is only printed below, never asserted.
    const auto pulling = Clock::now();
    plugged.pull();
    const double pullMs = millisecondsSince(pulling);
    // After the pull the open handle fails, and a fresh connect to the same reader fails too.
    EXPECT_TRUE(failed(pcsc.transmit(kGetId)));
    pcsc.disconnect();
    EXPECT_NE(pcsc.connect(rig::readerName(1)), SCARD_S_SUCCESS);

    const auto inserting = Clock::now();
    plugged.insert();
    const double insertMs = millisecondsSince(inserting);
    ASSERT_EQ(pcsc.connect(rig::readerName(1)), SCARD_S_SUCCESS);
    const Exchange id = pcsc.transmit(kGetId);
    // Id 7 reads back as 07 00 00 00 after reinsertion, so the state survived the pull.
    EXPECT_EQ(id.answer, hex("07 00 00 00 90 00"));
    std::printf("pcscd saw the pull after %.0f ms and the insert after %.0f ms\n", pullMs,
                insertMs);
}

TEST(PcscBridge, PullAtCommandFailsThatExchange) {
    rig::PluggedToken plugged(2, TokenState::ready(7));
    PcscConnection pcsc;
    ASSERT_EQ(pcsc.connect(rig::readerName(2)), SCARD_S_SUCCESS);
    // Clears the journal so the size check below counts only the two commands sent here.
    plugged.token().clearJournal();
    // Arms a pull when the second command arrives: the first exchange succeeds, the second fails.
    plugged.pullAtCommand(2);
    EXPECT_FALSE(failed(pcsc.transmit(kGetId)));
    EXPECT_TRUE(failed(pcsc.transmit(hex("00 CA 01 8A 04"))));
    // Waits until PC/SC sees reader 2 empty before the journal is inspected.
    rig::waitForCard(2, false);
    EXPECT_EQ(plugged.token().journal().size(), 1u);  // the second command was never answered

    plugged.insert();
    ASSERT_EQ(pcsc.connect(rig::readerName(2)), SCARD_S_SUCCESS);
    EXPECT_FALSE(failed(pcsc.transmit(kGetId)));
}

TEST(PcscBridge, PullAtCommandCanBeCancelled) {
    rig::PluggedToken plugged(3, TokenState::ready(7));
    PcscConnection pcsc;
    ASSERT_EQ(pcsc.connect(rig::readerName(3)), SCARD_S_SUCCESS);
    plugged.pullAtCommand(1);
    // Arming with 0 cancels the earlier pullAtCommand(1), so the first command still gets an
    // answer.
    plugged.pullAtCommand(0);
    EXPECT_FALSE(failed(pcsc.transmit(kGetId)));
}

TEST(PcscBridge, TokensInSeveralReadersAnswerForThemselves) {
    // Each token has its own id, so answers would show any mix-up between readers. The second
    // reader is asked first so that order cannot matter.
    rig::PluggedToken first(4, TokenState::ready(0x44));
    rig::PluggedToken second(5, TokenState::blank(0x55));
    PcscConnection a;
    PcscConnection b;
    ASSERT_EQ(a.connect(rig::readerName(4)), SCARD_S_SUCCESS);
    ASSERT_EQ(b.connect(rig::readerName(5)), SCARD_S_SUCCESS);
    EXPECT_EQ(b.transmit(kGetId).answer, hex("55 00 00 00 90 00"));
    EXPECT_EQ(a.transmit(kGetId).answer, hex("44 00 00 00 90 00"));
    // A SELECT of the root: the ready token has one, the blank token none.
    const Bytes root = a.transmit(hex("00 A4 00 04 02 00 3F")).answer;
    // 58 bytes are the 56-byte file description checked in the selection tests plus the two status
    // bytes.
    ASSERT_EQ(root.size(), 58u);
    EXPECT_EQ(fcpId(root), 0x3F00);
    EXPECT_EQ(b.transmit(hex("00 A4 00 04 02 00 3F")).answer, hex("6A 82"));
}

}  // namespace
}  // namespace emulator::test
