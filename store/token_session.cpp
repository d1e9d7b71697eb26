/*
 * Opens a session on one token in a fixed order: context, reader snapshot, reader lookup, locked
 * connect, ID read and check, then login. It keeps the token's current directory so file
 * operations can skip redundant SELECTs. It also reads free memory and probes whether the user
 * login may be tried. The probe asks for the PIN's remaining tries with a data-less VERIFY and
 * attempts the login only when enough remain.
 */
#include "store/token_session.h"

#include "card/apdu.h"
#include "card/database.h"
#include "card/exception.h"
#include "store/card_property.h"
#include "store/failures.h"
#include "store/file_commands.h"
#include "store/session_steps.h"

namespace {

// The reader name is what connectLocked needs; the snapshot lives only for this lookup.
std::string readerOf(Token::Context& context, std::uint16_t tokenNumber) {
    session_steps::establishContext(context);
    Token::Database snapshot(context.getContext());
    session_steps::takeSnapshot(snapshot);
    return session_steps::readerOf(snapshot, tokenNumber);
}

}  // namespace

// context_ is declared before guard_, so it is already constructed when readerOf and connectLocked
// use it in guard_'s initialiser.
TokenSession::TokenSession(std::uint16_t tokenNumber, std::optional<std::uint32_t> expectedId,
                           LoginKind kind)
    : guard_(session_steps::connectLocked(context_, readerOf(context_, tokenNumber))) {
    // The ID is read before any login, so a token with another ID is refused before a PIN is sent.
    id_ = session_steps::readProperty<Token::GetTokenIdApdu>(card(), failure::kIdUnreadable);
    if (expectedId && *expectedId != id_) RaiseTokenError(failure::kOtherToken);
    session_steps::logIn(card(), kind);
}

void TokenSession::selectDirectory(const FilePath& path) {
    // This shortcut holds only while every operation that changes the selection calls
    // forgetDirectory or enteredDirectory.
    if (current_ == path) return;
    // Cleared before sending, so a SELECT that raises leaves no stale path.
    current_.reset();
    const auto selected = file_commands::selectPath(path);
    // A successful SELECT is not enough: a path naming a data file is also refused, since only a
    // directory can be current.
    if (!SendApdu(*selected, card()) || file_commands::namesDataFile(*selected)) {
        RaiseTokenError(failure::kNoWorkingDirectory);
    }
    current_ = path;
}

std::uint32_t ReadTokenFreeSpace(TokenSession& session) {
    return session_steps::readProperty<Token::GetTokenFreememApdu>(session.card(),
                                                                   failure::kFreeSpaceUnreadable);
}

namespace {

constexpr std::uint8_t kUserPinReference = 2;
constexpr std::uint16_t kTriesLeftMask = 0xFFF0;
// The mask keeps the top twelve bits. For example, 0x63C3 masks to 0x63C0 and yields 3 tries,
// while 0x9000 does not match and yields 0.
constexpr std::uint16_t kTriesLeft = 0x63C0;

// The tries the user PIN has left, as VERIFY without data tells them; 0 when it is blocked or
// the answer says nothing about tries.
int userPinTriesLeft(Token::Card& card) {
    // The header alone: a VERIFY that carries no PIN only asks.
    Token::ApduS ask(0x00, 0x20, 0x00, kUserPinReference);
    SendApdu(ask, card);
    const std::uint16_t answer = ask.statusWord();
    return (answer & kTriesLeftMask) == kTriesLeft ? answer & ~kTriesLeftMask : 0;
}

}  // namespace

UserLoginProbe ProbeUserLogin(std::uint16_t tokenNumber, std::uint32_t expectedId) {
    TokenSession session(tokenNumber, expectedId, LoginKind::None);
    UserLoginProbe probe;
    // Free memory is read before any login attempt, so the probe carries it even when the login is
    // not tried.
    probe.freeMemory = ReadTokenFreeSpace(session);
    // For example, 2 tries left (or 0 from an answer without a count) is below 3, so the probe
    // returns NotTried with freeMemory already set.
    if (userPinTriesLeft(session.card()) < UserLoginProbe::kMinTriesToTry) return probe;
    try {
        session_steps::logIn(session.card(), LoginKind::User);
        probe.outcome = UserLoginProbe::Outcome::LoggedIn;
    } catch (const rtError& e) {
        // Only the login-refused code becomes Refused; any other error still propagates.
        if (e.code != failure::kLoginRefused.code) throw;
        probe.outcome = UserLoginProbe::Outcome::Refused;
    }
    return probe;
}
