// Formatting a token: the commands and rule blocks on the wire, the layout built, failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "card/token_procedures.h"
#include "tests/lock/signal_listener.h"
#include "tests/procedures/connected_token.h"
#include "tests/support/byte_text.h"

namespace {

using proctest::ConnectedToken;
using Lines = std::vector<std::string>;
using emulator::Bytes;

// Pads a rule-block prefix with zero bytes to the 40 bytes that rulesOf compares. A prefix longer
// than 40 would be cut to 40.
Bytes withZeros(Bytes head) {
    head.resize(40, 0x00);
    return head;
}

// These are the expected 40-byte rule blocks. describe names a block "directory" or "pin" only on
// an exact match, so any change in any byte, padding included, shows as "other".
const Bytes kDirectoryRules = withZeros({0x43, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x02, 0x00,
                                         0x00, 0x00, 0x02, 0x00, 0x00, 0x00});
const Bytes kPinRules = withZeros({0x47, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00,
                                   0x00, 0x01, 0x00, 0x00, 0x00});

// These are the factory PIN values that formatting must write and verify. describe compares
// commands against them and never prints them.
const std::string kFactoryUserPin = "24681357";
const std::string kFactoryAdminPin = "97531864";

// The rule block at the end of a CREATE FILE or CREATE DO command, by name.
std::string rulesOf(const Bytes& c) {
    // The block must be the last 40 bytes, preceded by tag 0x86 and length 0x28, which is 40. A
    // command under 42 bytes, or without that header, is "missing". For example, in a 61-byte
    // CREATE the tag sits at index 19, the length at 20 and the block at 21..60.
    if (c.size() < 42 || c[c.size() - 42] != 0x86 || c[c.size() - 41] != 0x28) return "missing";
    const Bytes block(c.end() - 40, c.end());
    if (block == kDirectoryRules) return "directory";
    if (block == kPinRules) return "pin";
    return "other";
}

// The size check comes first so that std::equal never reads past the end. A command too short for
// the PIN at that offset gives false.
bool carries(const Bytes& c, std::size_t offset, const std::string& pin) {
    return c.size() >= offset + pin.size() &&
           std::equal(pin.begin(), pin.end(), c.begin() + offset);
}

// One readable line per command; PIN values are checked here, never shown.
std::string describe(const Bytes& c) {
    // A 61-byte command with instruction 0xE0 is shown as CREATE. Byte 13 equal to 0x38 makes it a
    // DF, anything else an EF. Byte 18 is printed before byte 17, so the bytes 00 10 at 17..18
    // print as 1000.
    if (c.size() == 61 && c[1] == 0xE0) {
        const std::string kind = c[13] == 0x38 ? "DF" : "EF";
        char id[5];
        std::snprintf(id, sizeof id, "%02X%02X", c[18], c[17]);
        return "CREATE " + kind + " " + id + " rules=" + rulesOf(c);
    }
    // Byte 12 is the PIN number: 2 is compared with the user factory value, any other number with
    // the administrator's. The value counts as factory only after 0xA5 and length 8, with the
    // eight bytes at offset 20.
    if (c.size() == 70 && c[1] == 0xDA && c[2] == 0x01 && c[3] == 0x62) {
        const std::string& pin = c[12] == 2 ? kFactoryUserPin : kFactoryAdminPin;
        const bool value = c[18] == 0xA5 && c[19] == 8 && carries(c, 20, pin);
        return "CREATE PIN " + std::to_string(c[12]) + " class " + std::to_string(c[11]) +
               " options " + rig::hexText(&c[15], 3) + (value ? " factory value" : " wrong value") +
               " rules=" + rulesOf(c);
    }
    // Only a 13-byte VERIFY (5 header bytes plus 8 of PIN) whose length byte is 8 and whose bytes
    // match the factory value reads "factory PIN". Any other VERIFY reads "wrong PIN", so no PIN
    // text reaches the output.
    if (c.size() >= 5 && c[1] == 0x20) {
        const std::string& pin = c[3] == 2 ? kFactoryUserPin : kFactoryAdminPin;
        const bool value = c.size() == 13 && c[4] == 8 && carries(c, 5, pin);
        return "VERIFY " + std::to_string(c[3]) + (value ? " factory PIN" : " wrong PIN");
    }
    // Only this exact five-byte command is named. Every unrecognised command falls through to its
    // hex text.
    if (c == Bytes{0x00, 0xA4, 0x03, 0x04, 0x00}) return "SELECT parent";
    return rig::hexText(c);
}

// Each case pairs a starting token with the administrator PIN that logs into it before formatting.
// The blank token still has the factory value; the formatted one has the program's value.
struct InitCase {
    const char* what;
    emulator::TokenState state;
    std::string adminPin;
};

TEST(InitToken, BuildsTheLayoutWithExactRulesAndNoBroadcast) {
    const std::vector<InitCase> cases = {
        {"never formatted", emulator::TokenState::blank(0x11), kFactoryAdminPin},
        {"formatted with boards", emulator::TokenState::ready(0x22, "Old", {{0x0101, {}}}),
         emulator::kProgramAdminPin},
    };
    // Both cases must send exactly this sequence, whatever the token held before. Commands that
    // describe does not recognise appear as hex.
    const Lines expected = {"80 7A 00 00",
                            "CREATE DF 3F00 rules=directory",
                            "CREATE DF 0000 rules=directory",
                            "CREATE DF 0000 rules=directory",
                            "CREATE PIN 2 class 1 options 02 01 FF factory value rules=pin",
                            "CREATE PIN 1 class 1 options 01 01 FF factory value rules=pin",
                            "VERIFY 2 factory PIN",
                            "CREATE DF 0001 rules=directory",
                            "SELECT parent",
                            "CREATE DF 0002 rules=directory",
                            "SELECT parent",
                            "SELECT parent",
                            "CREATE DF 0001 rules=directory",
                            "80 7B 00 00",
                            "80 40 00 00",
                            "VERIFY 1 factory PIN"};

    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectedToken t(0, c.state);
        t.login(emulator::kAdminPin, c.adminPin);
        // The listener is opened before initToken so that any signal it broadcasts would be
        // collected. The last check of the loop expects none.
        locktest::SignalListener listener;
        ASSERT_TRUE(listener.connected());

        // These sentinel values must be overwritten with 0 and 9000. Output parameters left
        // untouched therefore fail the checks.
        LONG error = -1;
        std::uint16_t statusWord = 0;
        EXPECT_TRUE(Token::initToken(t.card(), &error, &statusWord));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(statusWord, 0x9000);

        Lines sent;
        // login() forgot the commands sent before it, so its own VERIFY is not listed. Every
        // answer that follows must end in 90 00.
        for (const auto& entry : t.token().journal()) {
            sent.push_back(describe(entry.command));
            ASSERT_GE(entry.response.size(), 2u);
            EXPECT_EQ(rig::hexText(&entry.response[entry.response.size() - 2], 2), "90 00")
                << sent.back();
        }
        EXPECT_EQ(sent, expected);

        using Ids = std::vector<std::uint16_t>;
        // The expected tree is: root holds 0000, which holds 0000 and 0001; the inner 0000 holds
        // 0001 and 0002; all leaves are empty. In the second case the old board 0101 must
        // therefore be gone.
        EXPECT_EQ(t.token().listing({}), Ids{0x0000});
        EXPECT_EQ(t.token().listing({0x0000}), (Ids{0x0000, 0x0001}));
        EXPECT_EQ(t.token().listing({0x0000, 0x0000}), (Ids{0x0001, 0x0002}));
        EXPECT_EQ(t.token().listing({0x0000, 0x0000, 0x0001}), Ids{});
        EXPECT_EQ(t.token().listing({0x0000, 0x0000, 0x0002}), Ids{});
        EXPECT_EQ(t.token().listing({0x0000, 0x0001}), Ids{});

        const emulator::TokenState after = t.token().state();
        // PIN 1 (administrator) and PIN 2 (user) must both be back at factory values. This holds
        // even when the token came with the program's administrator PIN.
        ASSERT_EQ(after.pins.size(), 2u);
        EXPECT_TRUE(after.pins.at(1).value ==
                    Bytes(kFactoryAdminPin.begin(), kFactoryAdminPin.end()))
            << "administrator PIN is not the factory value";
        EXPECT_TRUE(after.pins.at(2).value == Bytes(kFactoryUserPin.begin(), kFactoryUserPin.end()))
            << "user PIN is not the factory value";
        // The connection is left logged in as administrator.
        EXPECT_EQ(t.token().session().verifiedPins, std::set<std::uint8_t>{1});

        EXPECT_TRUE(listener.collect().empty());
    }
}

TEST(InitToken, StopsAtTheFirstFailure) {
    {
        SCOPED_TRACE("start of initialisation refused without administrator login");
        // Without a login, the first command is refused with 6982. initToken returns false with
        // error 0 and that status word, sends nothing after it, and leaves the state unchanged.
        ConnectedToken t(0, emulator::TokenState::blank(0x33));
        LONG error = -1;
        std::uint16_t statusWord = 0;
        EXPECT_FALSE(Token::initToken(t.card(), &error, &statusWord));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(statusWord, 0x6982);
        EXPECT_EQ(t.commands(), std::vector<Bytes>{Bytes({0x80, 0x7A, 0x00, 0x00})});
        EXPECT_TRUE(t.token().state() == emulator::TokenState::blank(0x33)) << "token changed";
    }
    {
        SCOPED_TRACE("token pulled out at the fifth command");
        ConnectedToken t(0, emulator::TokenState::blank(0x44));
        t.login(emulator::kAdminPin, kFactoryAdminPin);
        // Pulling the token makes a transmit fail, so error, which starts at 0 here, must turn
        // nonzero while statusWord keeps the last 9000. Four or five commands may have reached the
        // journal, and the fourth is the second CREATE DF 0000.
        t.plugged().pullAtCommand(5);
        LONG error = 0;
        std::uint16_t statusWord = 0;
        EXPECT_FALSE(Token::initToken(t.card(), &error, &statusWord));
        EXPECT_NE(error, 0);
        EXPECT_EQ(statusWord, 0x9000);
        const auto commands = t.commands();
        ASSERT_GE(commands.size(), 4u);
        EXPECT_LE(commands.size(), 5u);
        EXPECT_EQ(describe(commands[3]), "CREATE DF 0000 rules=directory");
    }
}

}  // namespace
