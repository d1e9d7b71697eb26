#pragma once

// Several store operations inside one session on one token: one lock, one connect, one login
// and one logout for all of them, with the token's ID checked at the start. The command-line
// companion works on whole tokens this way; the windows keep one session per operation.
//
// Inside the session nobody else can send the token a command (the lock and the card
// transaction are held throughout), so what an operation learnt about the token stays true
// until the session itself changes it.

#include <cstdint>
#include <optional>

#include "card/card.h"
#include "card/context.h"
#include "store/files.h"
#include "store/session.h"

class TokenSession {
  public:
    // Opens a session with the user login (or the login asked for) on the token with this
    // number (session failures as OpenTokenSession raises them). The ID is read first, before
    // any login; with expectedId a token with another ID is refused (code 21) before anything
    // else is sent.
    TokenSession(std::uint16_t tokenNumber, std::optional<std::uint32_t> expectedId,
                 LoginKind kind = LoginKind::User);

    TokenSession(const TokenSession&) = delete;
    TokenSession& operator=(const TokenSession&) = delete;

    std::uint32_t tokenId() const { return id_; }
    Token::Card& card() const { return guard_.card(); }

    // Makes the directory at path the current one, sending nothing when it is already.
    // A path that names no directory raises code 13.
    void selectDirectory(const FilePath& path);
    // The token's current directory is now this one (after a command that entered it).
    void enteredDirectory(const FilePath& path) { current_ = path; }
    // The current directory is not known any more (another operation selected something).
    void forgetDirectory() { current_.reset(); }

  private:
    Token::Context context_;  // outlives the guard
    CardGuard guard_;
    std::uint32_t id_ = 0;
    std::optional<FilePath> current_;
};

// The token's free memory in bytes (code 19 when it cannot be read).
std::uint32_t ReadTokenFreeSpace(TokenSession& session);

// Whether this program's user login works on a token, found without spending the last tries
// of a foreign token's user PIN.
struct UserLoginProbe {
    enum class Outcome {
        LoggedIn,  // the token is formatted by this program
        Refused,   // the login was tried and refused
        NotTried,  // the token's user PIN has fewer than kMinTriesToTry tries left
    };
    static constexpr int kMinTriesToTry = 3;

    Outcome outcome = Outcome::NotTried;
    std::uint32_t freeMemory = 0;
};

// Opens a session without login on the token (its ID checked as TokenSession does), reads its
// free memory, asks how many tries its user PIN has left (VERIFY without data, which spends
// none) and tries this program's user login only while that is at least kMinTriesToTry.
// Raises rtError for session failures and an unreadable free memory (code 19).
UserLoginProbe ProbeUserLogin(std::uint16_t tokenNumber, std::uint32_t expectedId);
