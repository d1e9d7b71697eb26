#pragma once

// Runs one token store call and turns its failure into a CompanionError naming the place and
// the action, with what to do next and the store's own message as the reason.

#include <string>

#include "app/companion/companion_error.h"
#include "store/session.h"

// What the user can do about a store failure with this code; empty when nothing general.
std::string AdviceFor(std::int16_t code);

template <typename Call>
auto StoreCall(const TokenPlace& place, const std::string& action, Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const rtError& e) {
        const std::string advice = AdviceFor(e.code);
        throw CompanionError(ExitStatus::Token, place,
                             action + ": " + (advice.empty() ? "" : advice + " (") + e.message +
                                 ", code " + std::to_string(e.code) + (advice.empty() ? "" : ")"));
    }
}
