#pragma once

// Which tokens are present, and each token's ID and free memory. Every call runs its own
// sessions without login and raises rtError.
//
//   for (const ListedToken& token : ListTokens())
//       if (token.id) use(token.number, *token.id, token.name);
//       else if (token.failureCode == failure::kLockTimeout.code) busy(token.number);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One token present, as one session without login found it.
struct ListedToken {
    // The token number every store call takes: the token's position among the readers
    // holding a token. It moves when a token is pulled out or plugged in; the ID does not.
    std::uint16_t number = 0;
    // None when the token could not be read.
    std::optional<std::uint32_t> id;
    // UTF-8; "<Unnamed>" for a token without a name, empty when the name could not be read
    // (or the token could not be read at all).
    std::string name;
    // Why the token could not be read: the code of the store failure that ended its session
    // (store/failures.h; 17: another program holds it, 19: no usable ID). A token whose answer
    // cannot be parsed counts as faulty (6). 0 when the token was read.
    std::int16_t failureCode = 0;
};

// One entry per token among the first ten readers, in token-number order. Raises only when
// the readers cannot be listed at all (codes 3 and 4); a token that cannot be read gets an
// entry without ID.
std::vector<ListedToken> ListTokens();

// A token's ID as every window and list shows it: "0x" and eight upper-case hexadecimal
// digits ("0x000000FF").
std::string TokenIdText(std::uint32_t id);

// One token's ID and name, read as the list reads them: one session without login. Raises
// rtError when the session cannot be opened or the ID cannot be read; a name that cannot be
// read is empty.
ListedToken ReadTokenIdentity(std::uint16_t tokenNumber);

// A token's entry in the main window's list: the ID text, a blank and the name;
// "токен занят другой программой" for a token another program held (code 17), and
// "неопознанный токен - форматировать" for any other token that cannot be read.
std::string TokenListEntry(const ListedToken& token);

// The main window's token list, ListTokens() as TokenListEntry texts. Raises as ListTokens.
std::vector<std::string> EnumerateTokens();

// Whether the token at tokenNumber is still the one with this ID: false when another token
// is there, none is, or its ID cannot be read. One ID read; never raises.
bool TokenStillAt(std::uint16_t tokenNumber, std::uint32_t id) noexcept;

// Whether the token at tokenNumber still cannot be read for the reason the list recorded: a
// read as the list makes fails with failureCode. False when a token that reads is there now,
// or the read fails otherwise. Never raises.
bool TokenStillUnreadableAt(std::uint16_t tokenNumber, std::int16_t failureCode) noexcept;

// The token's 32-bit ID (the answer's first byte is the least significant). A failed or
// refused ID command raises code 19.
std::uint32_t ReadTokenId(std::uint16_t tokenNumber);

// The token's free memory in bytes. A failed or refused command raises code 19.
std::uint32_t ReadTokenFreeSpace(std::uint16_t tokenNumber);
