#pragma once

#include <cstdint>

namespace Token {

// Posts the desktop-wide login/logout notification
// ("{D1C07249-B709-4da6-8ED2-239F3920DB01} Token Login/Logout message") with its two
// parameters. Without a session bus, or when the post fails, nothing happens.
void postLoginLogoutMessage(std::uint32_t wParam, std::uint32_t lParam);

// While this thread holds a card transaction nobody else can act on the token, so the posts
// it makes meanwhile are kept and sent together when the outermost hold is released, before
// the transaction ends: every program that gets the token next has been told, and the bus is
// woken once per session instead of once per post. Holds nest.
void holdLoginLogoutMessages();
void releaseLoginLogoutMessages();

}  // namespace Token
