#include "store/session.h"

#include <PCSC/winscard.h>

#include <array>
#include <chrono>
#include <thread>

#include "card/database.h"
#include "card/diagnostics.h"
#include "card/exception.h"
#include "store/failures.h"
#include "store/progress_lines.h"
#include "store/session_steps.h"

namespace {

// The credential block without the terminator of the literal it is written as.
template <std::size_t N>
constexpr std::array<std::uint8_t, N - 1> withoutTerminator(const char (&text)[N]) {
    std::array<std::uint8_t, N - 1> bytes{};
    for (std::size_t i = 0; i + 1 < N; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}

constexpr auto kCredentialBlock = withoutTerminator("Vosqadrm24681357gHWtaspoKMr97531864");
static_assert(kCredentialBlock.size() == TokenCredentials::kSize);
static_assert(TokenCredentials::kFactoryAdminPin.start +
                  TokenCredentials::kFactoryAdminPin.length ==
              TokenCredentials::kSize);

constexpr std::uint32_t kLockWaitMs = 500;

// Logs out whatever login is on the token; the answer does not matter.
void logOut(Token::Card& card) {
    Token::ResetAccessRightsApdu logout(0);
    SendApdu(logout, card);
}

// pcscd refuses a shared connect while another party holds the card exclusively, which it
// also does itself for a moment while it resets the card of a program that ended without
// disconnecting. The reader's lock is ours by then, so such a refusal is waited out for as
// long as the lock may take; any other refusal ends the attempt at once.
LONG connectShared(Token::Card& card, const std::string& reader) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(kLockWaitMs);
    for (;;) {
        const LONG rc = card.connect(reader.c_str(), SCARD_SHARE_SHARED,
                                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, nullptr);
        if (rc != SCARD_E_SHARING_VIOLATION || steady_clock::now() >= deadline) return rc;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

void logLockAttempt() {
    LogProgress(progress::kLocking);
    LogProgress(progress::kTryingToLock);
}

}  // namespace

const std::uint8_t* TokenCredentials::data(CredentialField field) {
    return kCredentialBlock.data() + field.start;
}

CardGuard::~CardGuard() {
    close();
}

CardGuard& CardGuard::operator=(CardGuard&& other) noexcept {
    if (this != &other) {
        close();
        card_ = std::move(other.card_);
    }
    return *this;
}

void CardGuard::close() noexcept {
    if (!card_) return;
    try {
        LogProgress(progress::kLoggingOut);
        if (card_->handle() != 0) logOut(*card_);
    } catch (...) {
        // The connection is gone; releasing and deleting it below is all that is left.
    }
    // A connection that a failed exchange already closed is only deleted.
    if (card_->handle() != 0) {
        card_->unlock(SCARD_LEAVE_CARD);
        card_->disconnect(SCARD_LEAVE_CARD);
    }
    card_.reset();
}

namespace session_steps {

void establishContext(Token::Context& context) {
    LogProgress(progress::kEstablishContext);
    if (context.establish(SCARD_SCOPE_USER) != SCARD_S_SUCCESS) {
        RaiseTokenError(failure::kNoResourceManager);
    }
}

void takeSnapshot(Token::Database& snapshot) {
    LogProgress(progress::kSnapshot);
    LONG refreshed = SCARD_E_NO_MEMORY;
    try {
        refreshed = snapshot.refresh();
    } catch (const Token::Exception&) {
        // Out of memory while building the reader list.
    }
    if (refreshed != SCARD_S_SUCCESS) RaiseTokenError(failure::kNoReaderList);
}

std::string readerOf(const Token::Database& snapshot, std::uint16_t tokenNumber) {
    std::uint32_t first = 0;
    if (snapshot.nextReader(first) == nullptr) RaiseTokenError(failure::kNoTokenPresent);
    std::uint32_t position = tokenNumber;
    const char* name = snapshot.nextReader(position);
    if (name == nullptr) RaiseTokenError(failure::kNoSuchToken);
    return name;
}

CardGuard connectLocked(Token::Context& context, const std::string& reader) {
    LogProgress(std::string(progress::kConnectPrefix) + reader + "' reader");
    auto card = std::make_unique<Token::Card>(context.getContext());
    // The lines keep the order of a connect followed by a lock whatever the outcome, so a
    // refused connect still ends at its "Connect" line.
    if (card->lockReader(reader.c_str(), kLockWaitMs) != SCARD_S_SUCCESS) {
        logLockAttempt();
        RaiseTokenError(failure::kLockTimeout);
    }
    if (connectShared(*card, reader) != SCARD_S_SUCCESS) RaiseTokenError(failure::kFaultyToken);
    logLockAttempt();
    const LONG locked = card->lock(kLockWaitMs);
    if (locked == SCARD_E_TIMEOUT) RaiseTokenError(failure::kLockTimeout);
    if (locked != SCARD_S_SUCCESS) RaiseTokenError(failure::kLockFailed);
    LogProgress(progress::kLocked);
    return CardGuard(std::move(card));
}

void logIn(Token::Card& card, LoginKind kind) {
    LogProgress(progress::kLoggingOut);
    logOut(card);

    LogProgress(progress::kLoggingIn);
    CredentialField password;
    std::uint8_t reference;
    switch (kind) {
        case LoginKind::Admin:
            password = TokenCredentials::kAdminPassword;
            reference = 1;
            break;
        case LoginKind::User:
            password = TokenCredentials::kUserPassword;
            reference = 2;
            break;
        default:
            return;
    }
    Token::VerifyApdu login(reference, TokenCredentials::data(password), password.length, 0);
    if (!SendApdu(login, card)) RaiseTokenError(failure::kLoginRefused);
    LogProgress(progress::kLoggedIn);
}

}  // namespace session_steps

CardGuard OpenTokenSession(LoginKind kind, Token::Context& context, std::uint16_t tokenNumber) {
    session_steps::establishContext(context);
    std::string reader;
    {
        Token::Database snapshot(context.getContext());
        session_steps::takeSnapshot(snapshot);
        reader = session_steps::readerOf(snapshot, tokenNumber);
    }
    CardGuard session = session_steps::connectLocked(context, reader);
    session_steps::logIn(session.card(), kind);
    return session;
}

bool SendApdu(Token::ApduBasic& command, Token::Card& card) {
    if (command.transmit(card) != SCARD_S_SUCCESS) {
        card.disconnect(SCARD_LEAVE_CARD);
        RaiseTokenError(failure::kCommunication);
    }
    return command.statusWord() == Token::kStatusOk;
}

void SetDiagnosticStreams(std::FILE* progress, std::FILE* errors) {
    Token::setDiagnosticStreams(progress, errors);
}

void RaiseTokenError(const std::string& message, std::int16_t code, std::int16_t status) {
    Token::writeErrorLine(message);
    throw rtError(message, code, status);
}

void RaiseTokenError(const StoreFailure& failure, std::int16_t status) {
    RaiseTokenError(std::string(failure.message), failure.code, status);
}

void LogProgress(std::string_view text) {
    Token::writeProgressLine(text);
}
