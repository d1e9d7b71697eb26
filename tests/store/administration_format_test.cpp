// Formatting a token: which administrator credentials are tried, the commands the token
// receives, the token it leaves, and the failures on the way.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "store/administration.h"
#include "tests/lock/signal_listener.h"
#include "tests/store/enumeration_fixture.h"
#include "tests/support/token_rig.h"

namespace {

using admintest::adminLogins;
using admintest::bytesOf;
using admintest::headers;
using admintest::Lines;
using admintest::runCaptured;
using emulator::Bytes;
using emulator::TokenState;

const char* const kLoginFailureLine = "ERROR: Ошибка токена: ошибка авторизации";

const Bytes kAdminPassword = bytesOf(emulator::kProgramAdminPin);
const Bytes kFactoryAdmin = bytesOf(emulator::kFactoryAdminPin);

// What the formatting procedure sends between the administrator login and its end.
const Lines kInitCommands = {"80 7A 00 00", "00 E0 00 00", "00 E0 00 00", "00 E0 00 00",
                             "00 DA 01 62", "00 DA 01 62", "00 20 00 02", "00 E0 00 00",
                             "00 A4 03 04", "00 E0 00 00", "00 A4 03 04", "00 A4 03 04",
                             "00 E0 00 00", "80 7B 00 00", "80 40 00 00", "00 20 00 01"};

// The commands of a format whose administrator login took `attempts` VERIFY commands.
Lines formatCommands(int attempts) {
    Lines commands = {"80 40 00 00"};
    for (int i = 0; i < attempts; ++i) commands.push_back("00 20 00 01");
    commands.insert(commands.end(), kInitCommands.begin(), kInitCommands.end());
    commands.insert(commands.end(),
                    {"80 40 00 00", "00 20 00 01", "00 24 01 01", "00 24 01 02", "80 40 00 00"});
    return commands;
}

TokenState withAdminPin(TokenState state, const Bytes& pin) {
    state.pins[emulator::kAdminPin].value = pin;
    return state;
}

// Runs FormatToken with the typed text (none: the stored-PIN form).
admintest::Outcome<bool> format(const std::optional<std::string>& pin) {
    if (!pin) return runCaptured([] { return FormatTokenWithStoredPin(0); });
    return runCaptured([&pin] { return FormatToken(pin->data(), pin->size(), 0); }, {*pin});
}

// A ready token with no boards and no name; its user password opens a session.
void expectReady(rig::PluggedToken& plugged, std::uint32_t id) {
    EXPECT_TRUE(plugged.token().state() == TokenState::ready(id))
        << "the token is not left with the program's PINs and an empty file system";
    EXPECT_EQ(runCaptured([] { return ReadTokenName(0); }).value, "<Unnamed>");
}

TEST(FormatToken, LogsInRebuildsAndSetsTheProgramsPins) {
    const Bytes cyrillicPin = {0xCF, 0xC8, 0xCD, '-', 0xEA, 0xEE, 0xE4, '1'};  // "ПИН-код1"
    struct Case {
        const char* what;
        TokenState state;
        std::optional<std::string> pin;
        std::vector<Bytes> logins;  // the administrator logins before the format
    };
    const std::vector<Case> cases = {
        {"ready token, stored PIN: the program's password at the first attempt",
         TokenState::ready(1, "old name", {{5, {{0x1001, Bytes(340, 7)}}}}),
         std::nullopt,
         {kAdminPassword}},
        {"factory token, stored PIN: the program's password, then the factory PIN",
         TokenState::factory(2),
         std::nullopt,
         {kAdminPassword, kFactoryAdmin}},
        {"token never formatted, stored PIN",
         TokenState::blank(3),
         std::nullopt,
         {kAdminPassword, kFactoryAdmin}},
        {"factory token, factory PIN typed",
         TokenState::factory(4),
         std::string(emulator::kFactoryAdminPin),
         {kFactoryAdmin}},
        {"ready token, the program's password typed",
         TokenState::ready(5),
         std::string(emulator::kProgramAdminPin),
         {kAdminPassword}},
        {"empty typed text means the stored PIN",
         TokenState::ready(6),
         std::string(),
         {kAdminPassword}},
        {"Cyrillic PIN typed in UTF-8 is sent in Windows-1251",
         withAdminPin(TokenState::factory(7), cyrillicPin),
         std::string("ПИН-код1"),
         {cyrillicPin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken plugged(0, c.state);
        locktest::SignalListener listener;
        ASSERT_TRUE(listener.connected());

        const auto run = format(c.pin);

        ASSERT_FALSE(run.error.has_value()) << run.error->message;
        EXPECT_TRUE(*run.value);
        const auto journal = plugged.token().journal();
        EXPECT_EQ(headers(journal), formatCommands(static_cast<int>(c.logins.size())));
        const std::vector<Bytes> sent = adminLogins(journal);
        ASSERT_GE(sent.size(), c.logins.size());
        EXPECT_TRUE(std::vector<Bytes>(sent.begin(), sent.begin() + c.logins.size()) == c.logins)
            << "other administrator credentials were presented";
        EXPECT_EQ(run.out, admintest::sessionLines(0, LoginKind::None, {"Logging out"}));
        EXPECT_TRUE(run.err.empty());
        // Announced: the session's two logouts, the login that opened the format, the logout
        // after it and the factory login; the format's own commands are not.
        EXPECT_EQ(listener.collect().size(), 5u);
        expectReady(plugged, c.state.id);
    }
}

// An initialisation cut off after the wipe and before the PIN objects leaves a token with no
// file system and no administrator PIN: every login is answered "no such PIN". Formatting it
// again must rebuild it, or the token could never be used again.
TEST(FormatToken, RebuildsATokenWhoseInitialisationWasCutOff) {
    TokenState halfBuilt = TokenState::blank(8);
    halfBuilt.pins.clear();
    rig::PluggedToken plugged(0, halfBuilt);

    const auto run = format(std::nullopt);

    ASSERT_FALSE(run.error.has_value()) << run.error->message;
    EXPECT_EQ(headers(plugged.token().journal()), formatCommands(2));
    expectReady(plugged, 8);
}

TEST(FormatToken, TwiceInARow) {
    rig::PluggedToken plugged(0, TokenState::factory(9));

    const auto first = format(std::nullopt);
    const auto second = format(std::nullopt);

    EXPECT_EQ(first.value, true);
    EXPECT_EQ(second.value, true);
    const Lines sent = headers(plugged.token().journal());
    Lines expected = formatCommands(2);
    const Lines again = formatCommands(1);
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(sent, expected);
    expectReady(plugged, 9);
}

// A refused or unusable PIN changes nothing on the token.
TEST(FormatToken, RefusedCredentialsChangeNothing) {
    struct Case {
        const char* what;
        TokenState state;
        std::optional<std::string> pin;
        Lines commands;
    };
    const std::vector<Case> cases = {
        {"wrong PIN typed: one login",
         TokenState::ready(1),
         std::string("00000000"),
         {"80 40 00 00", "00 20 00 01", "80 40 00 00"}},
        {"foreign token, stored PIN: two logins",
         withAdminPin(TokenState::factory(2), bytesOf("foreign1")),
         std::nullopt,
         {"80 40 00 00", "00 20 00 01", "00 20 00 01", "80 40 00 00"}},
        {"typed PIN without a Windows-1251 form: nothing sent",
         TokenState::ready(3),
         std::string("密码"),
         {}},
        {"typed PIN that is not UTF-8: nothing sent",
         TokenState::ready(4),
         std::string("\xFF\xFE"),
         {}},
        {"typed PIN of 256 bytes: nothing sent", TokenState::ready(5), std::string(256, '1'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::PluggedToken plugged(0, c.state);

        const auto run = format(c.pin);

        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->code, 8);
        EXPECT_EQ(run.err, Lines{kLoginFailureLine});
        EXPECT_EQ(headers(plugged.token().journal()), c.commands);
        const TokenState after = plugged.token().state();
        EXPECT_TRUE(after.root == c.state.root) << "the file system changed";
        for (const auto& [number, pin] : c.state.pins) {
            EXPECT_TRUE(after.pins.at(number).value == pin.value) << "PIN " << int(number);
        }
    }
}

// Failures after the administrator login, made by answers the token does not give by itself.
TEST(FormatToken, FailuresAfterTheLogin) {
    struct Case {
        const char* what;
        const char* header;
        int occurrence;  // which command with this header gets the answer
        Bytes answer;
        int code;
        std::int16_t status;
        const char* message;
        Lines commands;
        // The administrator PIN the failure leaves; null where the token carried out the
        // command whose answer is replaced.
        const char* adminPinLeft;
    };
    Lines throughLogout = formatCommands(1);
    throughLogout.resize(throughLogout.size() - 4);  // up to the logout after the format
    Lines throughFactoryLogin = throughLogout;
    throughFactoryLogin.push_back("00 20 00 01");
    Lines throughAdminChange = throughFactoryLogin;
    throughAdminChange.push_back("00 24 01 01");
    Lines throughUserChange = throughAdminChange;
    throughUserChange.push_back("00 24 01 02");
    const std::vector<Case> cases = {
        {"start of initialisation refused",
         "80 7A 00 00",
         1,
         {0x69, 0x85},
         15,
         static_cast<std::int16_t>(0x6985),
         "Ошибка токена: ошибка форматирования токена",
         {"80 40 00 00", "00 20 00 01", "80 7A 00 00"},
         nullptr},
        {"logout after the format refused",
         "80 40 00 00",
         3,
         {0x6F, 0x00},
         11,
         0,
         "Ошибка токена: ошибка сброса токена",
         throughLogout,
         emulator::kFactoryAdminPin},
        {"factory login after the format refused",
         "00 20 00 01",
         3,
         {0x63, 0xC9},
         8,
         0,
         "Ошибка токена: ошибка авторизации",
         throughFactoryLogin,
         emulator::kFactoryAdminPin},
        {"administrator PIN change refused",
         "00 24 01 01",
         1,
         {0x69, 0x82},
         16,
         0,
         "Ошибка токена: ошибка смены PIN",
         throughAdminChange,
         nullptr},
        {"user PIN change refused",
         "00 24 01 02",
         1,
         {0x69, 0x82},
         16,
         0,
         "Ошибка токена: ошибка смены PIN",
         throughUserChange,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int seen = 0;
        rig::PluggedToken token(0, TokenState::ready(1));
        token.token().rewriteAnswers(
            [&c, &seen](const Bytes& command, const Bytes&) -> std::optional<Bytes> {
                if (headers({{command, {}}}).front() == c.header && ++seen == c.occurrence) {
                    return c.answer;
                }
                return std::nullopt;
            });

        const auto run = format(std::nullopt);

        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->code, c.code);
        EXPECT_EQ(run.error->status, c.status);
        EXPECT_EQ(run.error->message, c.message);
        EXPECT_EQ(run.err, Lines{std::string("ERROR: ") + c.message});
        Lines expected = c.commands;
        expected.push_back("80 40 00 00");  // the session's own logout at its end
        EXPECT_EQ(headers(token.token().journal()), expected);
        if (c.adminPinLeft != nullptr) {
            EXPECT_TRUE(token.token().state().pins.at(emulator::kAdminPin).value ==
                        bytesOf(c.adminPinLeft))
                << "the administrator PIN is not the one this failure leaves";
        }
    }
}

}  // namespace
