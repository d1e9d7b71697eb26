#pragma once

// Runs one token store call and turns its failure into a CompanionError naming the place and
// the action, with the store's own message as the reason.

#include <string>

#include "app/companion/companion_error.h"
#include "card/exception.h"
#include "store/session.h"

template <typename Call>
auto StoreCall(const TokenPlace& place, const std::string& action, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const rtError& e) {
        // Code 8: the token refused this program's password.
        const char* hint = e.code == 8 ? "; is the token formatted by this program?" : "";
        throw CompanionError(
            ExitStatus::Token, place,
            action + ": " + e.message + " (code " + std::to_string(e.code) + ")" + hint);
    } catch (const Token::Exception&) {
        throw CompanionError(ExitStatus::Token, place,
                             action + ": the token's answer could not be read");
    }
}
