#pragma once

#include <array>
#include <cstdint>

namespace Token {

// One access condition of a file or data object. Conditions used here: 0x01 with the PIN
// reference as argument (1 administrator, 2 user), 0x00 with 0 (always), 0xFF with 0 (never).
struct AccessRule {
    std::uint8_t condition = 0;
    std::uint32_t argument = 0;
};

// The access conditions of a file or data object: bit i of mask set means rule i is present.
struct AccessRules {
    static constexpr unsigned kCount = 7;
    // Size of the rules in a file description or data-object template.
    static constexpr unsigned kEncodedSize = 40;

    AccessRules() = default;
    // Protection level 1..4: rules of mask 0x42, 0x43, 0x43, 0x46 require the user PIN;
    // any other level gives no rules.
    explicit AccessRules(int level);

    // Clears the mask; the rules themselves stay.
    void clear() { mask = 0; }
    // Sets rule i (or removes it and zeroes it when rule is null). False for i >= 7.
    bool setRule(unsigned i, const AccessRule* rule);

    // The 40-byte form: mask, the seven conditions, the seven arguments low byte first,
    // 4 zero bytes.
    std::array<std::uint8_t, kEncodedSize> encode() const;

    std::uint8_t mask = 0;
    AccessRule rules[kCount];
};

}  // namespace Token
