// VERIFY, RESET ACCESS RIGHTS, CHANGE REFERENCE DATA, PUT DATA (CREATE DO), GET DATA and the
// start and end of initialisation.
//
// PIN objects are token-wide, by number (1 administrator, 2 user). Each has a retry counter
// (10 tries): a wrong PIN answers 63Cx with x tries left, 63C0 on the try that blocks it, and
// 6983 afterwards, also for the right PIN. The right PIN fills the counter again. Only
// CHANGE REFERENCE DATA unblocks a PIN.

#include <algorithm>

#include "emulator/command_processor.h"
#include "emulator/templates.h"

namespace emulator {

namespace {

constexpr std::uint16_t kTokenIdTag = 0x0181;
constexpr std::uint16_t kFreeMemoryTag = 0x018A;
constexpr std::uint16_t kPinTemplateTag = 0x0162;

Bytes triesLeft(const PinObject& pin) {
    return statusOnly(
        static_cast<std::uint16_t>(sw::kTriesLeftBase | std::min(pin.triesLeft, std::uint8_t{15})));
}

// Compares without stopping at the first difference.
bool samePin(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return false;
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
    return diff == 0;
}

}  // namespace

Bytes CommandProcessor::verify(const Apdu& apdu) {
    if (apdu.p1 != 0) return statusOnly(sw::kWrongP1P2);
    auto it = state_.pins.find(apdu.p2);
    if (it == state_.pins.end()) return statusOnly(sw::kDataNotFound);
    PinObject& pin = it->second;
    if (!allowed(pin.rules, rule::kVerify)) return statusOnly(sw::kSecurityNotSatisfied);
    if (pin.blocked()) return statusOnly(sw::kPinBlocked);
    if (!apdu.hasData) {
        return session_.verifiedPins.count(pin.number) ? statusOnly(sw::kOk) : triesLeft(pin);
    }
    if (samePin(apdu.data, pin.value)) {
        changed_ = pin.triesLeft != pin.maxTries;
        pin.triesLeft = pin.maxTries;
        session_.verifiedPins.insert(pin.number);
        return statusOnly(sw::kOk);
    }
    session_.verifiedPins.erase(pin.number);
    --pin.triesLeft;
    changed_ = true;
    return triesLeft(pin);
}

Bytes CommandProcessor::resetAccessRights(const Apdu& apdu) {
    if (apdu.p1p2() != 0) return statusOnly(sw::kWrongP1P2);
    if (apdu.hasData) return statusOnly(sw::kWrongLength);
    session_.verifiedPins.clear();
    return statusOnly(sw::kOk);
}

Bytes CommandProcessor::changeReferenceData(const Apdu& apdu) {
    if (apdu.p1 != 0x01) return statusOnly(sw::kWrongP1P2);
    auto it = state_.pins.find(apdu.p2);
    if (it == state_.pins.end()) return statusOnly(sw::kDataNotFound);
    PinObject& pin = it->second;
    if (!allowed(pin.rules, rule::kChangePin)) return statusOnly(sw::kSecurityNotSatisfied);
    if (!apdu.hasData) return statusOnly(sw::kWrongLength);
    if (apdu.data.size() > pin.value.size() && !fits(apdu.data.size() - pin.value.size())) {
        return statusOnly(sw::kNotEnoughMemory);
    }
    pin.value = apdu.data;
    pin.triesLeft = pin.maxTries;
    changed_ = true;
    return statusOnly(sw::kOk);
}

Bytes CommandProcessor::putData(const Apdu& apdu) {
    if (apdu.p1p2() != kPinTemplateTag) return statusOnly(sw::kWrongP1P2);
    if (!apdu.hasData) return statusOnly(sw::kWrongLength);
    const std::optional<PinTemplate> tpl = parsePinTemplate(apdu.data);
    if (!tpl) return statusOnly(sw::kWrongData);
    const Node* dir = currentDirectory();
    if (!dir) return statusOnly(sw::kNoCurrentFile);
    if (!allowed(dir->rules, rule::kCreateDo)) return statusOnly(sw::kSecurityNotSatisfied);
    auto existing = state_.pins.find(tpl->number);
    // A PIN object is replaced only while the token is being initialised.
    if (existing != state_.pins.end() && !session_.initMode) return statusOnly(sw::kFileExists);

    PinObject pin;
    pin.number = tpl->number;
    pin.pinClass = tpl->pinClass;
    pin.options = tpl->options;
    pin.value = tpl->value;
    pin.rules = tpl->rules;
    const std::uint32_t freed = existing == state_.pins.end() ? 0 : existing->second.cost();
    if (pin.cost() > freed && !fits(pin.cost() - freed)) return statusOnly(sw::kNotEnoughMemory);
    state_.pins[pin.number] = std::move(pin);
    session_.verifiedPins.erase(tpl->number);
    changed_ = true;
    return statusOnly(sw::kOk);
}

Bytes CommandProcessor::getData(const Apdu& apdu) {
    if (apdu.hasData) return statusOnly(sw::kWrongLength);
    Bytes value;
    switch (apdu.p1p2()) {
        case kTokenIdTag:
            appendLe32(value, state_.id);
            break;
        case kFreeMemoryTag:
            appendLe32(value, state_.freeMemory());
            break;
        default:
            return statusOnly(sw::kDataNotFound);
    }
    if (apdu.le && *apdu.le < value.size()) return statusOnly(sw::kWrongLength);
    return withStatus(std::move(value), sw::kOk);
}

// Wipes the file system and every PIN object and enters initialisation mode, in which commands
// need no access rights. Needs the administrator PIN verified; a token that has no
// administrator PIN object (an initialisation that stopped half-way) can always be initialised
// again.
Bytes CommandProcessor::startInitialisation(const Apdu& apdu) {
    if (apdu.p1p2() != 0) return statusOnly(sw::kWrongP1P2);
    if (apdu.hasData) return statusOnly(sw::kWrongLength);
    const bool adminMissing = !state_.pins.count(kAdminPin);
    if (!session_.initMode && !adminMissing && !session_.verifiedPins.count(kAdminPin)) {
        return statusOnly(sw::kSecurityNotSatisfied);
    }
    state_.root.reset();
    state_.pins.clear();
    session_ = Session{};
    session_.initMode = true;
    changed_ = true;
    return statusOnly(sw::kOk);
}

Bytes CommandProcessor::endInitialisation(const Apdu& apdu) {
    if (apdu.p1p2() != 0) return statusOnly(sw::kWrongP1P2);
    if (apdu.hasData) return statusOnly(sw::kWrongLength);
    if (!session_.initMode) return statusOnly(sw::kConditionsNotSatisfied);
    session_.initMode = false;
    return statusOnly(sw::kOk);
}

}  // namespace emulator
