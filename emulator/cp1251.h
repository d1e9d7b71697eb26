#pragma once

#include <optional>
#include <string>

namespace emulator {

// Converts UTF-8 text to Windows-1251. Nothing when the text is not valid UTF-8 or holds a
// character that Windows-1251 cannot represent.
std::optional<std::string> utf8ToCp1251(const std::string& text);

}  // namespace emulator
