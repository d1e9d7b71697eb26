/*
 * Builds the CREATE DO template for one data object. The value length goes under 80, the class and
 * number under 83, and the three options under 85. The value goes under A5 when one is held, and
 * the access rules go under 86.
 */
#include "card/ocp.h"

#include <algorithm>
#include <new>

#include "card/exception.h"

namespace Token {

Ocp::Ocp(std::uint8_t number, std::uint8_t objectClass, const AccessRules& rules,
         std::uint8_t option1, std::uint8_t option2, std::uint8_t option3)
    : number(number),
      objectClass(objectClass),
      option3(option3),
      option1(option1),
      option2(option2),
      rules(rules) {}

void Ocp::setValue(const std::uint8_t* bytes, std::uint16_t length) {
    // Without bytes only the length is kept, so encode still sends it in the 80 entry but leaves
    // out the A5 entry.
    if (bytes == nullptr) {
        value.reset();
        valueLength = length;
        return;
    }
    // The copy is made before value is replaced, so a BadAlloc leaves the old value and length.
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[length == 0 ? 1 : length]);
    if (copy == nullptr) throw BadAlloc();
    std::copy(bytes, bytes + length, copy.get());
    value = std::move(copy);
    valueLength = length;
}

std::vector<std::uint8_t> Ocp::encode() const {
    // The length goes low byte first: 300 gives 2C 01.
    std::vector<std::uint8_t> out = {
        0x80,
        0x02,
        static_cast<std::uint8_t>(valueLength),
        static_cast<std::uint8_t>(valueLength >> 8),
        0x83,
        0x02,
        objectClass,
        number,
        0x85,
        0x03,
        option1,
        option2,
        option3,
    };
    if (value != nullptr) {
        // The value's length travels in one byte: only that many bytes of it go out.
        const std::uint8_t shown = static_cast<std::uint8_t>(valueLength);
        out.push_back(0xA5);
        out.push_back(shown);
        out.insert(out.end(), value.get(), value.get() + shown);
    }
    out.push_back(0x86);
    out.push_back(AccessRules::kEncodedSize);
    const auto encodedRules = rules.encode();
    out.insert(out.end(), encodedRules.begin(), encodedRules.end());
    return out;
}

}  // namespace Token
