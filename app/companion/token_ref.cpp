#include "app/companion/token_ref.h"

#include <vector>

#include "app/companion/store_call.h"
#include "store/enumeration.h"

namespace {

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
    const std::vector<ListedToken> tokens =
        StoreCall(place(), "cannot list the tokens present", [] { return ListTokens(); });
    for (const ListedToken& token : tokens) {
        if (token.id == id_) {
            number_ = token.number;
            return;
        }
    }
    throw CompanionError(ExitStatus::Token, TokenPlace{{}, id_, {}, {}},
                         "the token is no longer present (pulled out?)");
}
