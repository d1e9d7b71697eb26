#pragma once

#include <PCSC/winscard.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "card/card.h"
#include "card/exception.h"

namespace Token {

// Whole-token procedures. Each runs under the card's lock (waiting without limit; the lock
// nests inside a session's own) and gives it back before returning. On false exactly one
// out-value tells why: error (set to 0 first) holds the PC/SC code of a failed lock or
// exchange, statusWord (set to 0x9000 first) an unexpected status word. Both may be null.
// A SELECT answer that is not a file description raises Token::BadBuffer.

// Raised inside the name-file steps when the name file is missing, short or foreign;
// never leaves the procedures.
class BadTokenNameFile : public Exception {};

// Formats the token: root, system directories, the user and administrator PINs with their
// factory values. Needs the administrator PIN verified; ends with it verified again.
bool initToken(Card& card, LONG* error = nullptr, std::uint16_t* statusWord = nullptr);

// What getTokenName gives for a token without a name.
inline constexpr char kUnnamedTokenName[] = "<Unnamed>";

// Reads the token's name into buffer as NUL-terminated text, cut to bufferSize - 1 bytes;
// kUnnamedTokenName when the token has no valid name file. bufferSize 0 writes nothing.
bool getTokenName(Card& card, char* buffer, std::size_t bufferSize, LONG* error = nullptr,
                  std::uint16_t* statusWord = nullptr);

// Reads the token's name (Windows-1251 bytes up to the first zero byte, at most 255) into
// name; name stays empty (nullopt) when the token has no valid name file, so a token without
// a name is told apart from one named "<Unnamed>".
bool readTokenName(Card& card, std::optional<std::string>& name, LONG* error = nullptr,
                   std::uint16_t* statusWord = nullptr);

// Replaces the name file with one holding name (NUL-terminated, at most 255 bytes; a longer
// name is refused with error SCARD_E_INVALID_PARAMETER and nothing sent). A file that is not
// a name file in the name's place is left alone: statusWord 0x6A89. One that holds only zero
// bytes at a size this procedure creates (5 to 260) is its own write cut off before the
// header, and is replaced.
bool setTokenName(Card& card, const char* name, LONG* error = nullptr,
                  std::uint16_t* statusWord = nullptr);

}  // namespace Token
