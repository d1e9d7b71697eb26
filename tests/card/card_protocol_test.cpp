// What Token::Card asks of PC/SC, counted by wrapping pcsc-lite calls at link time
// (-Wl,--wrap): the calls still reach the real pcscd; a test can make one of them fail or
// hide the protocol SCardConnect reports.
#include <PCSC/reader.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card/apdu.h"
#include "card/card.h"
#include "card/context.h"
#include "card/rtmutex.h"
#include "tests/support/token_rig.h"

namespace {

// Counters and switches shared by the wrapped PC/SC functions and the tests. The fixture resets
// them before and after each test so no setting leaks into the next.
struct Calls {
    int status = 0;
    int disconnect = 0;
    int transmit = 0;
    int begin = 0;
    int end = 0;
    // Stays 0xFFFF until a disconnect passes through the wrapper.
    DWORD lastDisposition = 0xFFFF;
    // failStatus makes SCardStatus fail without reaching pcscd. hideProtocol reports protocol 0
    // after a successful connect. shortAnswer cuts every successful response to one byte.
    bool failStatus = false;
    bool hideProtocol = false;
    bool shortAnswer = false;
    // When set, the reader reports this system name (bytes as given, no NUL added); the size
    // question is answered with sizeAnswer.
    std::optional<std::string> systemName;
    LONG sizeAnswer = SCARD_S_SUCCESS;
};
Calls calls;

}  // namespace

extern "C" {

// These declare the real pcsc-lite functions that the link-time wrap renames, so each wrapper can
// pass its call on.
LONG __real_SCardStatus(SCARDHANDLE, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
LONG __real_SCardConnect(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE, LPDWORD);
LONG __real_SCardDisconnect(SCARDHANDLE, DWORD);
LONG __real_SCardTransmit(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD, SCARD_IO_REQUEST*,
                          LPBYTE, LPDWORD);

LONG __real_SCardGetAttrib(SCARDHANDLE, DWORD, LPBYTE, LPDWORD);

// Only the ASCII system-name attribute is faked, and only while systemName is set. A null buffer
// is the size question: it gets the name's length and sizeAnswer, so a test can report a failure
// code together with a usable length. A buffer that is too small gets SCARD_E_INSUFFICIENT_BUFFER;
// otherwise the bytes are copied as given, with no NUL added.
LONG __wrap_SCardGetAttrib(SCARDHANDLE card, DWORD attribute, LPBYTE buffer, LPDWORD length) {
    if (attribute != SCARD_ATTR_DEVICE_SYSTEM_NAME_A || !calls.systemName) {
        return __real_SCardGetAttrib(card, attribute, buffer, length);
    }
    const std::string& name = *calls.systemName;
    if (buffer == nullptr) {
        *length = static_cast<DWORD>(name.size());
        return calls.sizeAnswer;
    }
    if (*length < name.size()) return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, name.data(), name.size());
    *length = static_cast<DWORD>(name.size());
    return SCARD_S_SUCCESS;
}

LONG __real_SCardBeginTransaction(SCARDHANDLE);
LONG __real_SCardEndTransaction(SCARDHANDLE, DWORD);

LONG __wrap_SCardBeginTransaction(SCARDHANDLE card) {
    ++calls.begin;
    return __real_SCardBeginTransaction(card);
}

LONG __wrap_SCardEndTransaction(SCARDHANDLE card, DWORD disposition) {
    ++calls.end;
    return __real_SCardEndTransaction(card, disposition);
}

LONG __wrap_SCardStatus(SCARDHANDLE card, LPSTR name, LPDWORD nameLength, LPDWORD state,
                        LPDWORD protocol, LPBYTE atr, LPDWORD atrLength) {
    ++calls.status;
    if (calls.failStatus) return SCARD_E_NO_SERVICE;
    return __real_SCardStatus(card, name, nameLength, state, protocol, atr, atrLength);
}

LONG __wrap_SCardConnect(SCARDCONTEXT context, LPCSTR reader, DWORD share, DWORD preferred,
                         LPSCARDHANDLE card, LPDWORD active) {
    // The real connect runs first so the handle is genuine; only the protocol it reports is hidden
    // afterwards.
    const LONG rc = __real_SCardConnect(context, reader, share, preferred, card, active);
    if (rc == SCARD_S_SUCCESS && calls.hideProtocol) *active = 0;
    return rc;
}

LONG __wrap_SCardDisconnect(SCARDHANDLE card, DWORD disposition) {
    ++calls.disconnect;
    calls.lastDisposition = disposition;
    return __real_SCardDisconnect(card, disposition);
}

LONG __wrap_SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* pci, LPCBYTE send,
                          DWORD sendLength, SCARD_IO_REQUEST* recvPci, LPBYTE receive,
                          LPDWORD receiveLength) {
    ++calls.transmit;
    const LONG rc =
        __real_SCardTransmit(card, pci, send, sendLength, recvPci, receive, receiveLength);
    // The exchange has really happened; only the reported length shrinks to 1, too short to hold
    // the two-byte status word.
    if (rc == SCARD_S_SUCCESS && calls.shortAnswer) *receiveLength = 1;
    return rc;
}

}  // extern "C"

namespace {

class Protocol : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(context.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS);
        calls = Calls{};
    }
    void TearDown() override { calls = Calls{}; }

    // Connects to reader 0 in shared mode, offering both T0 and T1.
    std::unique_ptr<Token::Card> connected() {
        auto card = std::make_unique<Token::Card>(context.getContext());
        EXPECT_EQ(card->connect(rig::readerName(0).c_str(), SCARD_SHARE_SHARED,
                                SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1),
                  SCARD_S_SUCCESS);
        return card;
    }

    // Sends one GetTokenIdApdu for four bytes and checks the status word only when the exchange
    // succeeded. It returns the PC/SC result.
    static LONG getId(Token::Card& card) {
        Token::GetTokenIdApdu id(4);
        const LONG rc = id.transmit(card);
        if (rc == SCARD_S_SUCCESS) {
            EXPECT_EQ(id.statusWord(), 0x9000);
        }
        return rc;
    }

    rig::PluggedToken token{0, emulator::TokenState::ready(7)};
    Token::Context context;
};

TEST_F(Protocol, KnownAfterConnectNeverAsked) {
    auto card = connected();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(getId(*card), SCARD_S_SUCCESS);
    // The protocol reported by connect is kept, so three commands need no SCardStatus call.
    EXPECT_EQ(calls.status, 0);
}

TEST_F(Protocol, UnknownProtocolIsAskedOncePerConnection) {
    calls.hideProtocol = true;
    auto card = connected();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(getId(*card), SCARD_S_SUCCESS);
    // With the protocol hidden, the first command asks SCardStatus once, and the answer is kept
    // for the rest of the connection.
    EXPECT_EQ(calls.status, 1);

    ASSERT_EQ(card->disconnect(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    ASSERT_EQ(card->connect(rig::readerName(0).c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1),
              SCARD_S_SUCCESS);
    EXPECT_EQ(getId(*card), SCARD_S_SUCCESS);
    EXPECT_EQ(calls.status, 2);  // a new connection asks anew
}

TEST_F(Protocol, FailedStatusSendsWithoutPciAndAsksAgain) {
    calls.hideProtocol = true;
    auto card = connected();
    calls.failStatus = true;
    // The failed status call leaves no protocol, so the command goes out without a PCI. Nothing is
    // remembered, so the next command asks again (count 2), and the third uses that answer.
    EXPECT_NE(getId(*card), SCARD_S_SUCCESS);  // pcsc-lite refuses a null PCI
    EXPECT_EQ(calls.status, 1);
    calls.failStatus = false;
    EXPECT_EQ(getId(*card), SCARD_S_SUCCESS);
    EXPECT_EQ(getId(*card), SCARD_S_SUCCESS);
    EXPECT_EQ(calls.status, 2);
}

TEST_F(Protocol, AnswerWithoutStatusWordIsAFailedExchange) {
    auto card = connected();
    calls.shortAnswer = true;
    Token::ReadBinaryApdu read(0, 0);
    // A one-byte answer lacks the two-byte status word, so transmit gives SCARD_F_COMM_ERROR and
    // leaves the response length and status word at 0.
    EXPECT_EQ(read.transmit(*card), SCARD_F_COMM_ERROR);
    EXPECT_EQ(read.responseLength(), 0u);
    EXPECT_EQ(read.statusWord(), 0);
}

TEST_F(Protocol, CommandsThatCannotBeBuiltAreNeverSent) {
    auto card = connected();
    // The 200-byte value makes the CreateDOApdu too long to build. It, an empty ApduS and an unset
    // PutDataApdu must each fail with SCARD_E_INVALID_PARAMETER before reaching SCardTransmit, so
    // the transmit count stays 0.
    const std::vector<std::uint8_t> longValue(200, 0x5A);  // template of 257 bytes
    Token::Ocp ocp(2, 1, Token::AccessRules(), 2, 1, 0xFF);
    ocp.setValue(longValue.data(), static_cast<std::uint16_t>(longValue.size()));
    Token::CreateDOApdu tooLong(ocp);
    Token::ApduS empty;
    Token::PutDataApdu unset;
    for (Token::ApduS* command :
         {static_cast<Token::ApduS*>(&tooLong), &empty, static_cast<Token::ApduS*>(&unset)}) {
        EXPECT_EQ(command->transmit(*card), SCARD_E_INVALID_PARAMETER);
        EXPECT_EQ(command->statusWord(), 0);
    }
    EXPECT_EQ(calls.transmit, 0);
}

// Card counts its lock depth itself. Only the first of three locks begins a transaction and only
// the third unlock ends it; an unlock at depth 0 makes no call.
TEST_F(Protocol, NestedLocksBeginAndEndOneTransaction) {
    auto card = connected();
    EXPECT_EQ(card->unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);  // nothing held: no call
    EXPECT_EQ(calls.end, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(card->lock(INFINITE), SCARD_S_SUCCESS);
    EXPECT_EQ(calls.begin, 1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(card->unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_EQ(calls.end, 0);
    EXPECT_EQ(card->unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_EQ(calls.end, 1);
    EXPECT_EQ(card->unlock(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);  // one too many
    EXPECT_EQ(calls.end, 1);
}

TEST_F(Protocol, ReaderSystemName) {
    struct Case {
        std::string reported;
        LONG sizeAnswer;
        std::string expected;
    };
    // The name is cut at its first NUL or taken whole, and the stored length counts one added NUL
    // in every case here. So "usb:1/2\0" gives 7 characters and length 8, and "cut\0rest" gives
    // "cut" and length 4. The second case shows that a size answer of SCARD_E_INSUFFICIENT_BUFFER
    // still leads to the name.
    const Case cases[] = {
        {std::string("usb:1/2\0", 8), SCARD_S_SUCCESS, "usb:1/2"},
        {std::string("usb:1/2\0", 8), SCARD_E_INSUFFICIENT_BUFFER, "usb:1/2"},
        {"no terminator", SCARD_S_SUCCESS, "no terminator"},
        {std::string("cut\0rest", 8), SCARD_S_SUCCESS, "cut"},
    };
    auto card = connected();
    for (const Case& c : cases) {
        calls.systemName = c.reported;
        calls.sizeAnswer = c.sizeAnswer;
        Token::CharString name;
        ASSERT_EQ(card->readerName(name, true), SCARD_S_SUCCESS) << c.expected;
        ASSERT_EQ(name.length(), c.expected.size() + 1) << c.expected;
        EXPECT_EQ(std::string(name.data()), c.expected);
    }
}

// The lock is taken before connecting, when only the PC/SC reader name is known, so it is
// named after that name even where the reader reports a system name.
TEST_F(Protocol, ReaderLockIsNamedAfterThePcscReaderName) {
    calls.systemName = std::string("usb:0a89/0030:libudev:0\0", 25);
    auto card = connected();
    Token::RtMutex bySystemName;
    ASSERT_TRUE(bySystemName.open("usb:0a89/0030:libudev:0"));
    // Holding the mutex named after the system name does not block the card's lock. Holding the
    // one named after the PC/SC reader name makes lock(100) time out, and releasing it lets the
    // next lock succeed.
    ASSERT_TRUE(bySystemName.wait(0));
    EXPECT_EQ(card->lock(100), SCARD_S_SUCCESS);
    card->unlock(SCARD_LEAVE_CARD);
    bySystemName.release();

    Token::RtMutex byReaderName;
    ASSERT_TRUE(byReaderName.open(rig::readerName(0).c_str()));
    ASSERT_TRUE(byReaderName.wait(0));
    EXPECT_EQ(card->lock(100), SCARD_E_TIMEOUT);
    byReaderName.release();
    EXPECT_EQ(card->lock(100), SCARD_S_SUCCESS);
    card->unlock(SCARD_LEAVE_CARD);
}

TEST_F(Protocol, DestroyingDisconnectsLeavingTheCard) {
    auto card = connected();
    card.reset();
    EXPECT_EQ(calls.disconnect, 1);
    // Destroying a connected Card disconnects once with SCARD_LEAVE_CARD. An unconnected Card
    // makes neither a disconnect nor a status call.
    EXPECT_EQ(calls.lastDisposition, static_cast<DWORD>(SCARD_LEAVE_CARD));

    calls = Calls{};
    auto unconnected = std::make_unique<Token::Card>(context.getContext());
    unconnected.reset();
    EXPECT_EQ(calls.disconnect, 0);
    EXPECT_EQ(calls.status, 0);
}

}  // namespace
