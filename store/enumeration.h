#pragma once

// Which tokens are present, and each token's ID and free memory. Every call runs its own
// sessions without login and raises rtError.

#include <cstdint>
#include <string>
#include <vector>

// One entry per token, in token-number order: "0x%08X " with the ID followed by the name
// (UTF-8), or "неопознанный токен - форматировать" for a token that cannot be read. Raises
// only when the readers cannot be listed at all (codes 3 and 4).
std::vector<std::string> EnumerateTokens();

// The token's 32-bit ID (the answer's first byte is the least significant). A failed or
// refused ID command raises code 19.
std::uint32_t ReadTokenId(std::uint16_t tokenNumber);

// The token's free memory in bytes. A failed or refused command raises code 19.
std::uint32_t ReadTokenFreeSpace(std::uint16_t tokenNumber);
