#pragma once

// Text on the token is single-byte Windows-1251; the program works in UTF-8.

#include <optional>
#include <string>
#include <string_view>

// UTF-8 to Windows-1251. Nothing when the text is not valid UTF-8 or holds a character that
// Windows-1251 cannot represent.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

// Windows-1251 to UTF-8. The one byte Windows-1251 leaves undefined (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);
