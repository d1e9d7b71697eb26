/*
 * Lists the tokens found in a fresh snapshot of the readers. Each token's ID and name is read in a
 * session of its own, so a faulty or busy token only marks its own entry. ListTokens keeps each
 * failure's code in its ListedToken, and TokenListEntry turns each token into the text line that
 * EnumerateTokens returns. TokenStillAt and TokenStillUnreadableAt later check one slot again
 * against a remembered ID or failure code, and never throw.
 */
#include "store/enumeration.h"

#include <PCSC/winscard.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "card/apdu.h"
#include "card/context.h"
#include "card/database.h"
#include "card/exception.h"
#include "card/token_procedures.h"
#include "store/card_property.h"
#include "store/failures.h"
#include "store/session.h"
#include "store/session_steps.h"
#include "store/text_codec.h"

namespace {

// Shown for any token whose identity could not be read, unless the failure was a lock timeout.
constexpr char kUnreadableEntry[] = "неопознанный токен - форматировать";
// A token another copy of this program holds is healthy: it must not be offered for formatting.
constexpr char kBusyEntry[] = "токен занят другой программой";

constexpr std::size_t kNameBufferSize = 60;

// Opens a session without login for a single GET DATA property of one token.
template <typename Command>
std::uint32_t readTokenProperty(std::uint16_t tokenNumber, const StoreFailure& failure) {
    Token::Context context;
    CardGuard guard = OpenTokenSession(LoginKind::None, context, tokenNumber);
    return session_steps::readProperty<Command>(guard.card(), failure);
}

// The name as the token list shows it. A failed read leaves the buffer empty, so the entry
// then holds the ID alone.
std::string nameText(Token::Card& card) {
    char buffer[kNameBufferSize] = {};
    Token::getTokenName(card, buffer, sizeof buffer);
    // strnlen is bounded by the buffer, so a name that fills all 60 bytes without a terminator is
    // still read within them.
    return Cp1251ToUtf8(std::string_view(buffer, strnlen(buffer, sizeof buffer)));
}

// One token's ID and name, read in a session of its own without login. Raises rtError, and
// Token::Exception for a name file whose description cannot be parsed.
ListedToken identityOf(std::uint16_t tokenNumber) {
    ListedToken token;
    token.number = tokenNumber;
    Token::Context context;
    CardGuard guard = OpenTokenSession(LoginKind::None, context, tokenNumber);
    // The ID is read first; if it fails, the error is raised before any name is read.
    token.id =
        session_steps::readProperty<Token::GetTokenIdApdu>(guard.card(), failure::kIdUnreadable);
    token.name = nameText(guard.card());
    return token;
}

// One token as the list shows it.
ListedToken readListedToken(std::uint16_t tokenNumber) {
    try {
        return identityOf(tokenNumber);
    } catch (const rtError& error) {
        // The rtError code is kept so that TokenListEntry can tell a lock timeout from other
        // failures.
        return ListedToken{tokenNumber, {}, {}, error.code};
    } catch (const Token::Exception&) {
        return ListedToken{tokenNumber, {}, {}, failure::kFaultyToken.code};
    }
}

}  // namespace

std::vector<ListedToken> ListTokens() {
    Token::Context context;
    session_steps::establishContext(context);
    Token::Database snapshot(context.getContext());
    session_steps::takeSnapshot(snapshot);

    std::vector<ListedToken> tokens;
    std::uint32_t cursor = 0;
    // The code takes cursor - 1 as the token number of the reader just returned: the first reader
    // leaves cursor at 1 and is read as token 0.
    while (snapshot.nextReader(cursor) != nullptr) {
        tokens.push_back(readListedToken(static_cast<std::uint16_t>(cursor - 1)));
    }
    return tokens;
}

std::string TokenIdText(std::uint32_t id) {
    char text[16];
    // The format pads to eight uppercase hex digits: id 0x1A2B gives "0x00001A2B", 10 characters
    // plus the terminator in the 16-byte buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
    return text;
}

ListedToken ReadTokenIdentity(std::uint16_t tokenNumber) {
    try {
        return identityOf(tokenNumber);
    } catch (const Token::Exception&) {
        RaiseTokenError(failure::kFaultyToken);
    }
}

std::string TokenListEntry(const ListedToken& token) {
    // With an ID the entry is the hex ID, a space and the name, which may be empty when the name
    // read failed.
    if (token.id) return TokenIdText(*token.id) + ' ' + token.name;
    return token.failureCode == failure::kLockTimeout.code ? kBusyEntry : kUnreadableEntry;
}

std::vector<std::string> EnumerateTokens() {
    std::vector<std::string> entries;
    for (const ListedToken& token : ListTokens()) entries.push_back(TokenListEntry(token));
    return entries;
}

// Any failure, an unreachable token included, counts as the token no longer being at that slot.
bool TokenStillAt(std::uint16_t tokenNumber, std::uint32_t id) noexcept {
    try {
        return ReadTokenId(tokenNumber) == id;
    } catch (...) {
        return false;
    }
}

bool TokenStillUnreadableAt(std::uint16_t tokenNumber, std::int16_t failureCode) noexcept {
    try {
        ReadTokenIdentity(tokenNumber);
        // The identity reads now, so the slot no longer holds the unreadable token.
        return false;
    } catch (const rtError& error) {
        // True only when the same failure code comes back; a different code means the slot's state
        // changed.
        return error.code == failureCode;
    } catch (...) {
        return false;
    }
}

std::uint32_t ReadTokenId(std::uint16_t tokenNumber) {
    // Each call opens and ends a session of its own.
    return readTokenProperty<Token::GetTokenIdApdu>(tokenNumber, failure::kIdUnreadable);
}

std::uint32_t ReadTokenFreeSpace(std::uint16_t tokenNumber) {
    // The token's answer is taken as four bytes, low byte first, like the ID.
    return readTokenProperty<Token::GetTokenFreememApdu>(tokenNumber,
                                                         failure::kFreeSpaceUnreadable);
}
