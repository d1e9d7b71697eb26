#pragma once

// The question --replace asks before it deletes anything from a token.

#include <functional>
#include <string>
#include <vector>

#include "app/companion/token_ref.h"

// What restore and clone ask before deleting on this token: nothing with yes; on a terminal
// the question naming what goes ("[y/N]", yes only for y or yes); without a terminal a
// CompanionError (usage): --replace needs --yes there. Empty when no question is asked.
std::function<bool(const std::vector<std::string>&)> ReplaceQuestion(const TokenRef& token,
                                                                     bool yes);
