#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "card/apdu.h"
#include "card/card.h"
#include "card/context.h"

// The failure raised by every token store operation, and the only one: the card layer's
// Token::Exception never leaves the store. message is UTF-8 text; status is the
// result (0 or 1) of the raiser's last SendApdu, or a status word where a caller says so.
class rtError : public std::exception {
  public:
    rtError(std::string message, std::int16_t code, std::int16_t status)
        : message(std::move(message)), code(code), status(status) {}

    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
    std::int16_t code;
    std::int16_t status;
};

// How a session logs in after it has logged out whatever was left on the token. Any value
// other than Admin and User means no login.
enum class LoginKind : std::uint8_t { None = 0, Admin = 1, User = 2 };

// One field of the credential block: where it starts and how many bytes it has. Fields are
// not terminated; they are always handed on as start and length.
struct CredentialField {
    std::size_t start;
    std::uint8_t length;
};

// The program's constant credential block: four fixed-width fields back to back.
class TokenCredentials {
  public:
    static constexpr std::size_t kSize = 35;

    // The program's user password (user logins; set as the user PIN by formatting).
    static constexpr CredentialField kUserPassword{0, 8};
    // The token's factory user PIN.
    static constexpr CredentialField kFactoryUserPin{8, 8};
    // The program's administrator password (administrator logins; set by formatting).
    static constexpr CredentialField kAdminPassword{16, 11};
    // The token's factory administrator PIN.
    static constexpr CredentialField kFactoryAdminPin{27, 8};

    // The first byte of the field inside the block; exactly field.length bytes follow.
    static const std::uint8_t* data(CredentialField field);
};

// Owns the connection of one open session. Ending it logs out, unlocks, disconnects and
// deletes the connection; it never throws.
class CardGuard {
  public:
    CardGuard() = default;
    // Takes over a connected and locked card.
    explicit CardGuard(std::unique_ptr<Token::Card> card) : card_(std::move(card)) {}
    ~CardGuard();

    CardGuard(const CardGuard&) = delete;
    CardGuard& operator=(const CardGuard&) = delete;
    CardGuard(CardGuard&& other) noexcept = default;
    CardGuard& operator=(CardGuard&& other) noexcept;

    Token::Card& card() const { return *card_; }
    explicit operator bool() const { return card_ != nullptr; }

  private:
    void close() noexcept;

    std::unique_ptr<Token::Card> card_;
};

// Establishes a PC/SC context on the given context object, finds the token by its number
// among the readers holding a token, takes the reader's lock (500 ms at most), connects,
// begins the card transaction, logs out and logs in as asked (the steps are in
// session_steps.h). The session ends when the returned guard ends. Raises rtError.
[[nodiscard]] CardGuard OpenTokenSession(LoginKind kind, Token::Context& context,
                                         std::uint16_t tokenNumber);

// Sends one command through the connection; true when the token answered 90 00. A failed
// exchange disconnects the connection and raises rtError code 2.
bool SendApdu(Token::ApduBasic& command, Token::Card& card);

// Where the store's lines go: progress lines to progress, "ERROR: " lines to errors. A null
// stream discards that kind of line. Until set they go to stdout and stderr.
void SetDiagnosticStreams(std::FILE* progress, std::FILE* errors);

// Writes "ERROR: " + message to the error stream and raises rtError.
[[noreturn]] void RaiseTokenError(const std::string& message, std::int16_t code,
                                  std::int16_t status);

// Writes one progress line to the progress stream.
void LogProgress(std::string_view text);
