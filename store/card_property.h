#pragma once

// Reading one of the token's 4-byte properties (ID, free memory) inside an open session.

#include <cstdint>

#include "card/card.h"
#include "card/exception.h"
#include "store/failures.h"
#include "store/session.h"

namespace session_steps {

inline constexpr std::uint8_t kPropertyLength = 4;

// Sends a 4-byte GET DATA command and takes its answer low byte first. A failed exchange, a
// status word other than 90 00 or a short answer raises the given failure.
template <typename Command>
std::uint32_t readProperty(Token::Card& card, const StoreFailure& failure) {
    Command command(kPropertyLength);
    bool answered = false;
    try {
        answered = SendApdu(command, card);
    } catch (const rtError&) {
        RaiseTokenError(failure, 0);
    } catch (const Token::Exception&) {
        RaiseTokenError(failure, 0);
    }
    if (!answered || command.responseLength() < kPropertyLength) {
        RaiseTokenError(failure, answered ? 1 : 0);
    }
    const std::uint8_t* bytes = command.responseData();
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace session_steps
