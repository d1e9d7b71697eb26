#pragma once

// The token store failure codes the windows tell apart when formatting a token.

#include <cstdint>

namespace FormatFailures {

// The administrator credentials were refused; nothing on the token has changed.
inline constexpr std::int16_t kCredentialsRefused = 8;
// The logout after the format failed; the format itself has been done.
inline constexpr std::int16_t kLogoutAfterFormat = 11;

}  // namespace FormatFailures
