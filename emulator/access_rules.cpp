/*
 * Builds, checks and serializes the seven-rule access sets of files, directories and PIN objects.
 * The factory functions fill rules through set(), allows() judges one operation against the PINs
 * verified so far, and encode() and decode() convert a set to and from its 36-byte form.
 */
#include "emulator/access_rules.h"

namespace emulator {

// The loop covers only bits 0 to 6, so mask bit 7 is ignored; for example, mask 0x03 with pin 2
// makes rules 0 and 1 require PIN 2.
Rules Rules::pinProtected(std::uint8_t mask, std::uint32_t pin) {
    Rules rules;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (mask & (1u << i)) rules.set(static_cast<int>(i), kConditionPin, pin);
    }
    return rules;
}

// Sets bits 0, 1 and 6, giving mask 0x43.
Rules Rules::systemDirectory() {
    Rules rules;
    rules.set(0, kConditionPin, 2);
    rules.set(1, kConditionPin, 2);
    rules.set(6, kConditionNever, 0);
    return rules;
}

// Sets bits 0, 1, 2 and 6, giving mask 0x47.
Rules Rules::pinObject() {
    Rules rules;
    rules.set(0, kConditionPin, 1);
    rules.set(1, kConditionPin, 1);
    rules.set(2, kConditionAlways, 0);
    rules.set(6, kConditionNever, 0);
    return rules;
}

// index must be below kCount, because it indexes both arrays and shifts the mask bit.
void Rules::set(int index, std::uint8_t condition, std::uint32_t argument) {
    mask |= static_cast<std::uint8_t>(1u << index);
    conditions[index] = condition;
    arguments[index] = argument;
}

bool Rules::allows(int index, const std::set<std::uint8_t>& verifiedPins) const {
    if (!(mask & (1u << index))) return true;
    switch (conditions[index]) {
        case kConditionAlways:
            return true;
        case kConditionPin:
            // Verified PINs are byte numbers, so an argument above 0xFF can never match and the
            // rule refuses.
            return arguments[index] <= 0xFF &&
                   verifiedPins.count(static_cast<std::uint8_t>(arguments[index])) != 0;
        default:
            return false;
    }
}

// Output is 1 + 7 + 28 = 36 bytes; an argument of 0x01020304 is written as 04 03 02 01.
Bytes Rules::encode() const {
    Bytes out;
    out.reserve(kEncodedSize);
    out.push_back(mask);
    out.insert(out.end(), conditions.begin(), conditions.end());
    for (std::uint32_t argument : arguments) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(argument >> shift));
        }
    }
    return out;
}

Rules Rules::decode(const std::uint8_t* bytes) {
    Rules rules;
    // Rules built through set() never have bit 7, so encode followed by decode reproduces them.
    rules.mask = bytes[0] & 0x7F;
    for (std::size_t i = 0; i < kCount; ++i) {
        rules.conditions[i] = bytes[1 + i];
        const std::uint8_t* arg = bytes + 1 + kCount + 4 * i;
        rules.arguments[i] =
            static_cast<std::uint32_t>(arg[0]) | static_cast<std::uint32_t>(arg[1]) << 8 |
            static_cast<std::uint32_t>(arg[2]) << 16 | static_cast<std::uint32_t>(arg[3]) << 24;
    }
    return rules;
}

}  // namespace emulator
