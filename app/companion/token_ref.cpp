#include "app/companion/token_ref.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/companion/store_call.h"
#include "store/enumeration.h"

namespace {

// The ID at the start of a token list entry ("0x0A0B0C0D name"), none for an unreadable token.
std::optional<std::uint32_t> entryId(const std::string& entry) {
    if (entry.size() < 11 || entry.compare(0, 2, "0x") != 0 || entry[10] != ' ') return {};
    char* end = nullptr;
    const unsigned long id = std::strtoul(entry.substr(2, 8).c_str(), &end, 16);
    if (end == nullptr || *end != '\0') return {};
    return static_cast<std::uint32_t>(id);
}

std::optional<std::uint32_t> idAt(std::uint16_t number) {
    try {
        return ReadTokenId(number);
    } catch (const rtError&) {
        return {};
    }
}

}  // namespace

TokenRef TokenRef::resolve(std::uint16_t number) {
    const TokenPlace place{number, {}, {}, {}};
    const std::uint32_t id =
        StoreCall(place, "cannot read the token's ID", [number] { return ReadTokenId(number); });
    return TokenRef(number, id);
}

TokenPlace TokenRef::place(std::optional<std::uint16_t> board,
                           std::optional<std::uint16_t> sensor) const {
    return TokenPlace{number_, id_, board, sensor};
}

bool TokenRef::stillHere() const {
    return idAt(number_) == id_;
}

void TokenRef::findAgain() {
    const std::vector<std::string> entries =
        StoreCall(place(), "cannot list the tokens present", [] { return EnumerateTokens(); });
    for (std::size_t number = 0; number < entries.size(); ++number) {
        if (entryId(entries[number]) == id_) {
            number_ = static_cast<std::uint16_t>(number);
            return;
        }
    }
    throw CompanionError(ExitStatus::Token, TokenPlace{{}, id_, {}, {}},
                         "the token is no longer present (pulled out?)");
}
