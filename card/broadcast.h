#pragma once

#include <cstdint>

namespace Token {

// Posts the desktop-wide login/logout notification
// ("{D1C07249-B709-4da6-8ED2-239F3920DB01} Token Login/Logout message") with its two
// parameters. Without a session bus, or when the post fails, nothing happens.
void postLoginLogoutMessage(std::uint32_t wParam, std::uint32_t lParam);

}  // namespace Token
