#pragma once

// Runs one token store call and turns its failure into a CompanionError naming the place and
// the action, with the store's own message as the reason.

#include <string>

#include "app/companion/companion_error.h"
#include "store/failures.h"
#include "store/session.h"

template <typename Call>
auto StoreCall(const TokenPlace& place, const std::string& action, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const rtError& e) {
        // The token refused this program's password.
        const char* hint = e.code == failure::kLoginRefused.code
                               ? "; is the token formatted by this program?"
                               : "";
        throw CompanionError(
            ExitStatus::Token, place,
            action + ": " + e.message + " (code " + std::to_string(e.code) + ")" + hint);
    }
}
