#include "store/administration.h"

#include <PCSC/winscard.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "card/apdu.h"
#include "card/context.h"
#include "card/exception.h"
#include "card/token_procedures.h"
#include "store/failures.h"
#include "store/progress_lines.h"
#include "store/session.h"
#include "store/text_codec.h"
#include "store/token_session.h"

namespace {

constexpr std::uint8_t kAdminReference = 1;
constexpr std::uint8_t kUserReference = 2;
// The login command's length byte limits a PIN, and the name file's length byte a name.
constexpr std::size_t kMaxPinBytes = 255;
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kNameBufferSize = kReadTokenNameBytes + 1;

// The administrator login's status word (9000 when accepted).
std::uint16_t logIn(Token::Card& card, const std::uint8_t* pin, std::uint8_t length) {
    Token::VerifyApdu login(kAdminReference, pin, length, 0);
    SendApdu(login, card);
    return login.statusWord();
}

std::uint16_t logIn(Token::Card& card, CredentialField field) {
    return logIn(card, TokenCredentials::data(field), field.length);
}

bool setPin(Token::Card& card, std::uint8_t reference, CredentialField field) {
    Token::ChangeReferenceDataApdu change(reference, TokenCredentials::data(field), field.length);
    return SendApdu(change, card);
}

// The typed PIN as the token knows it; raises code 8 when it has no such form.
std::string tokenPin(std::string_view typed) {
    std::optional<std::string> pin = Utf8ToCp1251(typed);
    if (!pin || pin->size() > kMaxPinBytes) {
        RaiseTokenError(failure::kLoginRefused);
    }
    return *pin;
}

// 6A88 (referenced data not found): the token has no administrator PIN at all, which is what
// an initialisation cut off before the PIN objects were built leaves behind. Such a token is
// initialised again rather than refused for good; a token that has a PIN still needs it.
constexpr std::uint16_t kNoSuchPin = 0x6A88;

void logInAsAdministrator(Token::Card& card, const std::optional<std::string>& typedPin) {
    std::uint16_t answer;
    if (typedPin) {
        answer = logIn(card, reinterpret_cast<const std::uint8_t*>(typedPin->data()),
                       static_cast<std::uint8_t>(typedPin->size()));
    } else {
        answer = logIn(card, TokenCredentials::kAdminPassword);
        if (answer != Token::kStatusOk) answer = logIn(card, TokenCredentials::kFactoryAdminPin);
    }
    if (answer != Token::kStatusOk && answer != kNoSuchPin) {
        // The refusal's status word (63Cx tells the tries left) goes with the failure.
        RaiseTokenError(failure::kLoginRefused, static_cast<std::int16_t>(answer));
    }
}

void formatLoggedIn(Token::Card& card) {
    LONG error = SCARD_S_SUCCESS;
    std::uint16_t statusWord = Token::kStatusOk;
    bool initialised = false;
    try {
        initialised = Token::initToken(card, &error, &statusWord);
    } catch (const Token::Exception&) {
        statusWord = 0;
    }
    if (!initialised) {
        RaiseTokenError(failure::kFormatFailed, static_cast<std::int16_t>(statusWord));
    }

    LogProgress(progress::kLoggingOut);
    Token::ResetAccessRightsApdu logout(0);
    if (!SendApdu(logout, card)) RaiseTokenError(failure::kResetFailed);

    if (logIn(card, TokenCredentials::kFactoryAdminPin) != Token::kStatusOk) {
        RaiseTokenError(failure::kLoginRefused);
    }
    if (!setPin(card, kAdminReference, TokenCredentials::kAdminPassword) ||
        !setPin(card, kUserReference, TokenCredentials::kUserPassword)) {
        RaiseTokenError(failure::kPinChangeFailed);
    }
}

// The name as setTokenName takes it; raises before any session when the token cannot hold it.
std::string tokenName(const std::string& nameUtf8) {
    std::optional<std::string> name = Utf8ToCp1251(nameUtf8);
    if (!name || name->find('\0') != std::string::npos) {
        RaiseTokenError(failure::kNameCharacters);
    }
    if (name->size() > kMaxNameBytes) {
        RaiseTokenError(failure::kCreateFailed);
    }
    return *name;
}

// Replaces the name file; a refused write raises code 14 (status = the status word), one that
// cannot be exchanged code 2.
void writeName(Token::Card& card, const std::string& name) {
    LONG error = SCARD_S_SUCCESS;
    std::uint16_t statusWord = Token::kStatusOk;
    bool written = false;
    try {
        written = Token::setTokenName(card, name.c_str(), &error, &statusWord);
    } catch (const Token::Exception&) {
        statusWord = 0;
    }
    if (written) return;
    if (error != SCARD_S_SUCCESS) {
        // As after any failed exchange the connection is closed first, so that ending the
        // session does not try to log out of a token that cannot be reached.
        card.disconnect(SCARD_LEAVE_CARD);
        RaiseTokenError(failure::kCommunication);
    }
    RaiseTokenError(failure::kCreateFailed, static_cast<std::int16_t>(statusWord));
}

}  // namespace

bool FormatToken(const char* pin, std::size_t pinLength, std::uint16_t tokenNumber) {
    std::optional<std::string> typedPin;
    if (pin != nullptr && pinLength != 0) typedPin = tokenPin(std::string_view(pin, pinLength));

    Token::Context context;
    CardGuard guard = OpenTokenSession(LoginKind::None, context, tokenNumber);
    logInAsAdministrator(guard.card(), typedPin);
    formatLoggedIn(guard.card());
    return true;
}

bool FormatTokenWithStoredPin(std::uint16_t tokenNumber) {
    return FormatToken(nullptr, 0, tokenNumber);
}

std::string ReadTokenName(std::uint16_t tokenNumber) {
    Token::Context context;
    CardGuard guard = OpenTokenSession(LoginKind::User, context, tokenNumber);
    char buffer[kNameBufferSize] = {};
    try {
        if (!Token::getTokenName(guard.card(), buffer, sizeof buffer)) return {};
    } catch (const Token::Exception&) {
        return {};
    }
    return Cp1251ToUtf8(std::string_view(buffer, strnlen(buffer, sizeof buffer)));
}

void WriteTokenName(const std::string& nameUtf8, std::uint16_t tokenNumber) {
    const std::string name = tokenName(nameUtf8);

    Token::Context context;
    CardGuard guard = OpenTokenSession(LoginKind::User, context, tokenNumber);
    writeName(guard.card(), name);
}

std::optional<std::string> ReadStoredTokenName(TokenSession& session) {
    session.forgetDirectory();
    std::optional<std::string> name;
    LONG error = SCARD_S_SUCCESS;
    std::uint16_t statusWord = Token::kStatusOk;
    bool read = false;
    try {
        read = Token::readTokenName(session.card(), name, &error, &statusWord);
    } catch (const Token::Exception&) {
        // A name file whose description cannot be read is no name file.
        return std::nullopt;
    }
    if (!read) {
        if (error != SCARD_S_SUCCESS) {
            session.card().disconnect(SCARD_LEAVE_CARD);
            RaiseTokenError(failure::kCommunication);
        }
        RaiseTokenError(failure::kReadFailed, static_cast<std::int16_t>(statusWord));
    }
    if (!name) return std::nullopt;
    return Cp1251ToUtf8(*name);
}

void WriteTokenName(const std::string& nameUtf8, TokenSession& session) {
    const std::string name = tokenName(nameUtf8);
    session.forgetDirectory();
    writeName(session.card(), name);
}
