#pragma once

// Checks that output holds no PIN or password.

#include <initializer_list>
#include <string>

namespace rig {

// Fails the current test when the program's passwords, a factory PIN, or one of extraSecrets
// (typed PINs) appears in text. Never prints them.
void expectNoSecrets(const std::string& text, std::initializer_list<std::string> extraSecrets = {});

}  // namespace rig
