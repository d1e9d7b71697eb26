#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "card/access_rules.h"

namespace Token {

// Description of a data object (a PIN) for CREATE DO.
struct Ocp {
    Ocp(std::uint8_t number, std::uint8_t objectClass, const AccessRules& rules,
        std::uint8_t option1, std::uint8_t option2, std::uint8_t option3);

    // With bytes: stores a copy of length bytes. Without: drops the value, keeps length.
    void setValue(const std::uint8_t* bytes, std::uint16_t length);

    // The template CREATE DO sends (no outer tag).
    std::vector<std::uint8_t> encode() const;

    std::uint8_t number;
    std::uint8_t objectClass;
    std::uint8_t option3;
    std::uint8_t option1;
    std::uint8_t option2;
    std::unique_ptr<std::uint8_t[]> value;
    std::uint16_t valueLength = 0;
    AccessRules rules;
};

}  // namespace Token
