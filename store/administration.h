#pragma once

// Formatting a token for this program, and the token's name. Every call runs one session and
// raises rtError.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The longest name the rename dialog lets the user type, in Windows-1251 bytes.
constexpr std::size_t kMaxTokenNameBytes = 29;
// The most of a name ReadTokenName gives back, in Windows-1251 bytes.
constexpr std::size_t kReadTokenNameBytes = 30;

// Rebuilds the token's file system and sets the program's administrator and user passwords as
// its PINs. pin is the UTF-8 text the user typed (pinLength bytes), sent as its Windows-1251
// bytes; with no text (nullptr or length 0) the program's administrator password is tried,
// then the factory administrator PIN. A refused login (status = its status word, 63Cx when
// the token tells the tries left), or a PIN without a Windows-1251 form or longer than 255
// bytes in it (status 0), raises code 8 before anything changes on the token. Later
// failures: 15 (formatting; status = the status word), 11 (logout), 8 (factory login),
// 16 (PIN change). Returns true.
bool FormatToken(const char* pin, std::size_t pinLength, std::uint16_t tokenNumber);

// FormatToken with no PIN text.
bool FormatTokenWithStoredPin(std::uint16_t tokenNumber);

// The token's name in UTF-8 ("<Unnamed>" when it has none), at most 30 Windows-1251
// characters of it. A name that cannot be read comes back empty; only session failures raise.
std::string ReadTokenName(std::uint16_t tokenNumber);

// Replaces the token's name. Refused before any session: a name with a character the token
// cannot hold (no Windows-1251 form, or NUL) with code 20, a name longer than 255 bytes with
// code 14. A name write the token refuses raises code 14 (status = the status word), one that
// cannot be exchanged code 2.
void WriteTokenName(const std::string& nameUtf8, std::uint16_t tokenNumber);

class TokenSession;

// Inside a session of several operations (store/token_session.h): the token's name in UTF-8,
// none when the token has no name file (told apart from a name "<Unnamed>"). A name file that
// cannot be read raises code 10, a failed exchange code 2.
std::optional<std::string> ReadStoredTokenName(TokenSession& session);

// WriteTokenName inside a session of several operations.
void WriteTokenName(const std::string& nameUtf8, TokenSession& session);
