// Opening and closing token sessions: progress and error lines, failure codes, the commands
// the token sees, the login/logout broadcasts, and the credential block.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/token_state.h"
#include "tests/lock/signal_listener.h"
#include "tests/store/session_output.h"
#include "tests/support/byte_text.h"
#include "tests/support/card_connect.h"
#include "tests/support/token_rig.h"

namespace {

using sessiontest::linesUntilLock;
using sessiontest::runSession;
using sessiontest::SessionRun;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The two ways a plugged token is built, mapped by make below: Ready to TokenState::ready and
// Factory to TokenState::factory. In the cases, a Factory token refuses both of the program's
// passwords with code 8.
enum class Made { Ready, Factory };

// One token of a case: the reader index it goes into and how it is made.
struct Plug {
    int reader;
    Made made;
};

// One row of the table test below; each field is checked against one thing runSession or the rig
// reports: the error, stdout lines, stderr lines, each token's journal and the broadcasts.
struct OpenCase {
    const char* what;
    std::vector<Plug> tokens;
    LoginKind kind;
    std::uint16_t number;
    // A nonzero value must equal the raised error's code; the case's err then holds exactly one
    // line.
    int code;  // 0: the session opens
    // Reader whose token the session uses (when it connects), and the command headers that
    // token receives (CLA INS P1 P2) from the open to the end of the session.
    int usedReader;
    Lines commands;
    // Progress lines after "Trying to lock token in 3 seconds..." (when it gets that far).
    Lines afterLock;
    Lines err;
    // How many signals the listener collects during the run. In the table, a successful login
    // gives 3, while no login or a refused login gives 2.
    std::size_t broadcasts;
};

// Headers in the form headerText prints them. Every opened session starts and ends with the
// logout. VERIFY (INS 0x20) uses P2 2 for the user and P2 1 for the administrator.
const char* const kLogout = "80 40 00 00";
const char* const kUserLogin = "00 20 00 02";
const char* const kAdminLogin = "00 20 00 01";

// What an open with no login prints after the lock. A refused login prints the same lines, because
// only a login that succeeds adds "Logged in".
const Lines kOpenedNoLogin = {"Token locked", "Logging out", "Logging in to token as ZurAZ",
                              "Logging out"};
const Lines kOpenedLoggedIn = {"Token locked", "Logging out", "Logging in to token as ZurAZ",
                               "Logged in", "Logging out"};

// Reduces a journal to the four header bytes of each command, in order, so it can be compared with
// a case's commands.
Lines headers(const std::vector<emulator::JournalEntry>& journal) {
    Lines result;
    for (const auto& entry : journal) result.push_back(rig::headerText(entry.command));
    return result;
}

emulator::TokenState make(Made made, std::uint32_t id) {
    return made == Made::Ready ? emulator::TokenState::ready(id)
                               : emulator::TokenState::factory(id);
}

// Every VERIFY carries exactly the credential field of its reference, and nothing more.
void expectLoginData(const std::vector<emulator::JournalEntry>& journal) {
    // Looks at every command the token received, not only those of the used token, because the
    // caller runs this on each journal.
    for (const auto& entry : journal) {
        const auto& c = entry.command;
        // Skips commands too short to hold P2, and every instruction other than VERIFY.
        if (c.size() < 4 || c[1] != 0x20) continue;
        // Reference 1 is checked against the administrator password; any other reference is
        // checked against the user password.
        const CredentialField field =
            c[3] == 1 ? TokenCredentials::kAdminPassword : TokenCredentials::kUserPassword;
        // The length is the 5 header bytes (CLA INS P1 P2 Lc) plus the field. For example, the
        // 11-byte administrator field gives 16 and the 8-byte user field gives 13. ASSERT returns
        // from this helper at the first wrong size.
        ASSERT_EQ(c.size(), 5u + field.length) << "VERIFY of reference " << int(c[3]);
        EXPECT_EQ(c[4], field.length);
        const std::uint8_t* expected = TokenCredentials::data(field);
        EXPECT_TRUE(std::equal(c.begin() + 5, c.end(), expected))
            << "VERIFY of reference " << int(c[3]) << " does not carry the program's password";
    }
}

// Each case plugs its own tokens and starts its own listener, so journals and broadcasts from one
// case cannot reach the next.
TEST(SessionOpen, LinesCodesCommandsAndBroadcasts) {
    const std::vector<OpenCase> cases = {
        {.what = "user login",
         .tokens = {{0, Made::Ready}},
         .kind = LoginKind::User,
         .number = 0,
         .code = 0,
         .usedReader = 0,
         .commands = {kLogout, kUserLogin, kLogout},
         .afterLock = kOpenedLoggedIn,
         .err = {},
         .broadcasts = 3},
        {.what = "administrator login",
         .tokens = {{0, Made::Ready}},
         .kind = LoginKind::Admin,
         .number = 0,
         .code = 0,
         .usedReader = 0,
         .commands = {kLogout, kAdminLogin, kLogout},
         .afterLock = kOpenedLoggedIn,
         .err = {},
         .broadcasts = 3},
        {.what = "no login",
         .tokens = {{0, Made::Ready}},
         .kind = LoginKind::None,
         .number = 0,
         .code = 0,
         .usedReader = 0,
         .commands = {kLogout, kLogout},
         .afterLock = kOpenedNoLogin,
         .err = {},
         .broadcasts = 2},
        {.what = "unknown login kind means no login",
         .tokens = {{0, Made::Ready}},
         .kind = static_cast<LoginKind>(7),
         .number = 0,
         .code = 0,
         .usedReader = 0,
         .commands = {kLogout, kLogout},
         .afterLock = kOpenedNoLogin,
         .err = {},
         .broadcasts = 2},
        {.what = "token number 1 is the next reader holding a token",
         .tokens = {{0, Made::Ready}, {3, Made::Ready}},
         .kind = LoginKind::User,
         .number = 1,
         .code = 0,
         .usedReader = 3,
         .commands = {kLogout, kUserLogin, kLogout},
         .afterLock = kOpenedLoggedIn,
         .err = {},
         .broadcasts = 3},
        {.what = "user password refused by a token with factory PINs",
         .tokens = {{0, Made::Factory}},
         .kind = LoginKind::User,
         .number = 0,
         .code = 8,
         .usedReader = 0,
         .commands = {kLogout, kUserLogin, kLogout},
         .afterLock = {"Token locked", "Logging out", "Logging in to token as ZurAZ",
                       "Logging out"},
         .err = {"ERROR: Ошибка токена: ошибка авторизации"},
         .broadcasts = 2},
        {.what = "administrator password refused by a token with factory PINs",
         .tokens = {{0, Made::Factory}},
         .kind = LoginKind::Admin,
         .number = 0,
         .code = 8,
         .usedReader = 0,
         .commands = {kLogout, kAdminLogin, kLogout},
         .afterLock = {"Token locked", "Logging out", "Logging in to token as ZurAZ",
                       "Logging out"},
         .err = {"ERROR: Ошибка токена: ошибка авторизации"},
         .broadcasts = 2},
        {.what = "no token at all",
         .tokens = {},
         .kind = LoginKind::None,
         .number = 0,
         .code = 18,
         .usedReader = -1,
         .commands = {},
         .afterLock = {},
         .err = {"ERROR: Ошибка токена: не найдено доступного токена"},
         .broadcasts = 0},
        {.what = "no token at all, any number",
         .tokens = {},
         .kind = LoginKind::User,
         .number = 3,
         .code = 18,
         .usedReader = -1,
         .commands = {},
         .afterLock = {},
         .err = {"ERROR: Ошибка токена: не найдено доступного токена"},
         .broadcasts = 0},
        {.what = "token number beyond the tokens present",
         .tokens = {{0, Made::Ready}},
         .kind = LoginKind::User,
         .number = 1,
         .code = 5,
         .usedReader = 0,
         .commands = {},
         .afterLock = {},
         .err = {"ERROR: Ошибка токена: не найден токен с данным номером"},
         .broadcasts = 0},
    };

    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<rig::PluggedToken>> plugged;
        for (const Plug& p : c.tokens) {
            // Each token gets ID 0x100 plus its reader, so reader 3 gets 0x103. The tokens are
            // owned only for this iteration.
            plugged.push_back(std::make_unique<rig::PluggedToken>(
                p.reader, make(p.made, 0x100 + static_cast<std::uint32_t>(p.reader))));
        }
        // Started before the run so it catches the broadcasts sent by both the open and the close.
        locktest::SignalListener listener;
        ASSERT_TRUE(listener.connected());

        const SessionRun run = runSession(c.kind, c.number);

        if (c.code == 0) {
            EXPECT_FALSE(run.error.has_value());
        } else {
            ASSERT_TRUE(run.error.has_value());
            EXPECT_EQ(run.error->code, c.code);
            // Every failure in the table has status 0; only the code tells them apart.
            EXPECT_EQ(run.error->status, 0);
            // The message is the stderr line without its prefix. "ERROR: Ошибка токена: ошибка
            // авторизации" must come with the message "Ошибка токена: ошибка авторизации".
            EXPECT_EQ(run.error->message, c.err.at(0).substr(std::string("ERROR: ").size()));
            EXPECT_STREQ(run.error->what(), run.error->message.c_str());
        }

        // The default is for cases that end before any connect: no token at all, or a number
        // beyond the tokens present. The second of these has usedReader 0 but sends no command.
        Lines expectedOut = {"Establish resource-manger context", "Snapshot tokens in the system"};
        if (!c.afterLock.empty()) {
            // The shared progress lines up to the lock attempt for the used reader, followed by
            // the case's own lines.
            expectedOut = linesUntilLock(rig::readerName(c.usedReader));
            expectedOut.insert(expectedOut.end(), c.afterLock.begin(), c.afterLock.end());
        }
        EXPECT_EQ(run.out, expectedOut);
        EXPECT_EQ(run.err, c.err);

        for (const auto& p : plugged) {
            const auto journal = p->token().journal();
            // Only the used reader's token may see commands, and exactly the case's list of them.
            EXPECT_EQ(headers(journal), p->reader() == c.usedReader ? c.commands : Lines{})
                << "token in reader " << p->reader();
            expectLoginData(journal);
        }

        const auto signals = listener.collect();
        EXPECT_EQ(signals.size(), c.broadcasts);
        for (const auto& s : signals) {
            // Every broadcast carries zero in both parameters, whatever the login kind or outcome.
            EXPECT_EQ(s.wParam, 0u);
            EXPECT_EQ(s.lParam, 0u);
        }
    }
}

TEST(SessionOpen, CommandsOfTheOperationGoThroughTheSession) {
    rig::PluggedToken plugged(0, emulator::TokenState::ready(0x0A0B0C0D));
    std::uint16_t statusWord = 0;
    bool answered = false;
    // The body runs between the open and the close, so its two commands sit between the two
    // logouts in the journal.
    const SessionRun run = runSession(LoginKind::None, 0, [&](Token::Card& card) {
        Token::GetTokenIdApdu id(4);
        answered = SendApdu(id, card);
        statusWord = id.statusWord();
        // An ASSERT inside the lambda returns only from the body; the session still closes.
        ASSERT_EQ(id.responseLength(), 4u);
        // The ID comes back low byte first: 0x0A0B0C0D gives 0x0D first and 0x0A last.
        EXPECT_EQ(id.responseData()[0], 0x0D);
        EXPECT_EQ(id.responseData()[3], 0x0A);
        // A refused command is false, not a failure.
        Token::ReadBinaryApdu read(0, 4);
        // The read is refused, yet the session ends without an error and still sends its closing
        // logout.
        EXPECT_FALSE(SendApdu(read, card));
    });
    EXPECT_FALSE(run.error.has_value());
    EXPECT_TRUE(answered);
    EXPECT_EQ(statusWord, 0x9000);
    EXPECT_EQ(headers(plugged.token().journal()),
              (Lines{kLogout, "00 CA 01 81", "00 B0 00 00", kLogout}));
}

TEST(SessionOpen, MovedGuardEndsItsSessionOnce) {
    rig::PluggedToken first(0, emulator::TokenState::ready(1));
    rig::PluggedToken second(2, emulator::TokenState::ready(2));
    sessiontest::CapturedOutput captured;
    // Each session has its own context, so the two sessions can be open at once.
    Token::Context firstContext;
    Token::Context secondContext;
    {
        CardGuard guard = OpenTokenSession(LoginKind::None, firstContext, 0);
        CardGuard moved(std::move(guard));
        // The guard that was moved from is empty; destroying it at the end of the block sends
        // nothing.
        EXPECT_FALSE(guard);
        // Assigning another session ends the one the guard held, once.
        moved = OpenTokenSession(LoginKind::None, secondContext, 1);
        EXPECT_TRUE(moved);
        // The first token already has its closing logout, while the second has only the logout of
        // its open.
        EXPECT_EQ(headers(first.token().journal()), (Lines{kLogout, kLogout}));
        EXPECT_EQ(headers(second.token().journal()), Lines{kLogout});
    }
    EXPECT_EQ(headers(first.token().journal()), (Lines{kLogout, kLogout}));
    EXPECT_EQ(headers(second.token().journal()), (Lines{kLogout, kLogout}));
    // Nothing went to stderr: neither session, nor ending one of them by assignment, raised an
    // error line.
    EXPECT_EQ(captured.err(), "");
}

// Another party holds the token exclusively, so a shared connect is refused. The session
// waits such a refusal out for half a second (pcscd holds a card so while it resets it after
// a program died), then gives up with code 6.
TEST(SessionOpen, ExclusiveHolderIsWaitedForHalfASecondThenCode6) {
    struct Case {
        const char* name;
        // No value means the other party keeps the card for the whole run.
        std::optional<std::chrono::milliseconds> releaseAfter;
    };
    const Case cases[] = {{"released within the wait", 200ms}, {"kept", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig::PluggedToken plugged(0, emulator::TokenState::ready(1));
        Token::Context otherContext;
        // An independent context acts as a party outside the session, with its own exclusive
        // connection.
        ASSERT_EQ(otherContext.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS);
        Token::Card other(otherContext.getContext());
        ASSERT_EQ(rig::connectCard(other, 0, SCARD_SHARE_EXCLUSIVE), SCARD_S_SUCCESS);
        std::thread release;
        if (c.releaseAfter) {
            // 200ms is inside the half-second the session waits, so the connect succeeds once the
            // card is released.
            release = std::thread([&other, after = *c.releaseAfter] {
                std::this_thread::sleep_for(after);
                other.disconnect(SCARD_LEAVE_CARD);
            });
        }

        const SessionRun run = runSession(LoginKind::User, 0);
        // Joined before the checks, so the thread no longer touches other when the loop moves on
        // or the card is disconnected.
        if (release.joinable()) release.join();
        if (c.releaseAfter) {
            EXPECT_FALSE(run.error.has_value());
            EXPECT_GE(run.elapsed, *c.releaseAfter);
            EXPECT_FALSE(plugged.token().journal().empty());
            // The released case ends here; the rest checks the case where the card is kept.
            continue;
        }
        ASSERT_TRUE(run.error.has_value());
        EXPECT_EQ(run.error->code, 6);
        EXPECT_GE(run.elapsed, 450ms);
        EXPECT_LE(run.elapsed, 1500ms);
        // Progress stops at the connect line, so the lock is never tried.
        EXPECT_EQ(run.out,
                  (Lines{"Establish resource-manger context", "Snapshot tokens in the system",
                         "Connect to the token in '" + rig::readerName(0) + "' reader"}));
        EXPECT_EQ(run.err, Lines{"ERROR: Ошибка токена: токен не исправен"});
        EXPECT_TRUE(plugged.token().journal().empty());

        ASSERT_EQ(other.disconnect(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
        // Once the exclusive holder lets go, a new session opens normally.
        EXPECT_FALSE(runSession(LoginKind::User, 0).error.has_value());
    }
}

TEST(SessionCredentials, FieldsOfTheBlock) {
    struct Field {
        CredentialField field;
        std::size_t start;
        std::size_t length;
        const char* value;
    };
    // Each field starts where the one before it ends: 0+8=8, 8+8=16 and 16+11=27. The block
    // therefore spans at least 35 bytes.
    const Field fields[] = {{TokenCredentials::kUserPassword, 0, 8, "Vosqadrm"},
                            {TokenCredentials::kFactoryUserPin, 8, 8, "24681357"},
                            {TokenCredentials::kAdminPassword, 16, 11, "gHWtaspoKMr"},
                            {TokenCredentials::kFactoryAdminPin, 27, 8, "97531864"}};
    // Fields are numbered from 1 in the failure messages.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const Field& f = fields[i];
        EXPECT_EQ(f.field.start, f.start) << "field " << i + 1;
        EXPECT_EQ(f.field.length, f.length) << "field " << i + 1;
        EXPECT_TRUE(std::equal(f.value, f.value + f.length, TokenCredentials::data(f.field)))
            << "field " << i + 1 << " has the wrong value";
    }
}

}  // namespace
