#pragma once

// Pieces the command-encoding tests build their expected bytes and commands from.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "card/apdu.h"

namespace cardtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// FileId 3F00 as it travels: low byte first.
inline const std::uint8_t kRoot[] = {0x00, 0x3F};

// The PIN objects' rules: writing and changing need the administrator PIN, verifying is
// always allowed, deletion never.
inline Token::AccessRules pinObjectRules() {
    Token::AccessRules rules;
    const Token::AccessRule admin{0x01, 1}, always{0x00, 0}, never{0xFF, 0};
    rules.setRule(0, &admin);
    rules.setRule(1, &admin);
    rules.setRule(2, &always);
    rules.setRule(6, &never);
    return rules;
}

// The user PIN object (number 2, class 1, options 2, 1, FF) holding pin.
inline Token::Ocp userPinObject(const Bytes& pin) {
    Token::Ocp ocp(2, 1, pinObjectRules(), 2, 1, 0xFF);
    ocp.setValue(pin.data(), static_cast<std::uint16_t>(pin.size()));
    return ocp;
}

}  // namespace cardtest
