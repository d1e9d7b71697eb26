/*
 * Turns a protection level into access conditions and encodes them. The level constructor maps the
 * level to a bit mask and, for each set bit, stores the user-PIN rule through setRule, which keeps
 * mask bits and the rules array in step. encode then lays out the mask, the conditions and the
 * arguments in the 40-byte form.
 */
#include "card/access_rules.h"

namespace Token {

namespace {
constexpr std::uint8_t kUserPinCondition = 0x01;
constexpr std::uint32_t kUserPinReference = 2;
}  // namespace

AccessRules::AccessRules(int level) {
    static constexpr std::uint8_t kLevelMasks[] = {0x42, 0x43, 0x43, 0x46};
    if (level < 1 || level > 4) return;
    const std::uint8_t levelMask = kLevelMasks[level - 1];
    clear();
    const AccessRule userPin{kUserPinCondition, kUserPinReference};
    for (unsigned i = 0; i < kCount; ++i) {
        // Level 3 picks 0x43, which has bits 0, 1 and 6 set, so rules 0, 1 and 6 get condition
        // 0x01 with argument 2.
        if ((levelMask >> i) & 1) setRule(i, &userPin);
    }
}

bool AccessRules::setRule(unsigned i, const AccessRule* rule) {
    if (i >= kCount) return false;
    if (rule != nullptr) {
        mask = static_cast<std::uint8_t>(mask | (1u << i));
        rules[i] = *rule;
    } else {
        mask = static_cast<std::uint8_t>(mask & ~(1u << i));
        rules[i] = AccessRule{};
    }
    return true;
}

std::array<std::uint8_t, AccessRules::kEncodedSize> AccessRules::encode() const {
    std::array<std::uint8_t, kEncodedSize> out{};
    out[0] = mask;
    for (unsigned i = 0; i < kCount; ++i) {
        out[1 + i] = rules[i].condition;
        for (unsigned b = 0; b < 4; ++b) {
            // Arguments fill bytes 8 to 35, so for argument 2 rule 0 writes 02 00 00 00 at bytes 8
            // to 11; bytes 36 to 39 keep the zeros of the value-initialised array.
            out[8 + 4 * i + b] = static_cast<std::uint8_t>(rules[i].argument >> (8 * b));
        }
    }
    return out;
}

}  // namespace Token
