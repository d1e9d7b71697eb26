/*
 * Parses a token argument, resolves it to a number and maybe an ID, and opens sessions that
 * survive the number moving. resolve fixes the number, looking an ID up in the token list. open
 * records the ID from the first successful session. When a later opening fails because the number
 * now names another token or none, findAgain looks the ID up again and the opening is retried.
 */
#include "app/companion/token_ref.h"

#include <charconv>
#include <string>
#include <vector>

#include "store/enumeration.h"
#include "store/failures.h"

namespace {

// The failures that say the number no longer names the token.
bool numberMoved(const rtError& e) {
    return e.code == failure::kOtherToken.code || e.code == failure::kNoSuchToken.code ||
           e.code == failure::kNoTokenPresent.code;
}

}  // namespace

std::optional<TokenArgument> ParseTokenArgument(const std::string& text) {
    const char* end = text.data() + text.size();
    // Exactly ten characters with a 0x or 0X prefix are read as eight hex digits, e.g.
    // "0x1A2B3C4D"; any non-hex character rejects the argument instead of falling back to a
    // number.
    if (text.size() == 10 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        std::uint32_t id = 0;
        const auto [stop, error] = std::from_chars(text.data() + 2, end, id, 16);
        if (error == std::errc() && stop == end) return TokenArgument{{}, id};
        return {};
    }
    std::uint16_t number = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Must be a decimal number in uint16 range with nothing after it: "70000" overflows and "0x12"
    // stops at the x, so neither names a token.
    if (text.empty() || error != std::errc() || stop != end) return {};
    return TokenArgument{number, {}};
}

TokenRef TokenRef::resolve(const std::string& argument) {
    const std::optional<TokenArgument> token = ParseTokenArgument(argument);
    if (!token) {
        throw CompanionError(
            ExitStatus::Usage,
            "not a token: " + argument + " (a token number or ID as 'zkv-tokenctl list' shows it)");
    }
    return resolve(*token);
}

TokenRef TokenRef::resolve(const TokenArgument& argument) {
    if (argument.id) {
        const TokenPlace place{{}, argument.id, {}, {}};
        const std::optional<std::uint16_t> number = numberOf(*argument.id, place);
        if (!number) {
            throw CompanionError(ExitStatus::Token, place,
                                 "no such token; 'zkv-tokenctl list' shows the tokens present");
        }
        return TokenRef(*number, *argument.id);
    }
    return TokenRef(*argument.number, std::nullopt);
}

std::uint32_t TokenRef::identify() {
    if (!id_) {
        id_ = StoreCall(place(), "cannot read the token's ID",
                        [this] { return ReadTokenId(number_); });
    }
    return *id_;
}

std::optional<std::uint16_t> TokenRef::numberOf(std::uint32_t id, const TokenPlace& place) {
    const std::vector<ListedToken> tokens =
        StoreCall(place, "cannot list the tokens present", [] { return ListTokens(); });
    for (const ListedToken& token : tokens) {
        // When several listed tokens have this ID, the first one wins.
        if (token.id == id) return token.number;
    }
    return {};
}

TokenPlace TokenRef::place(std::optional<std::uint16_t> board,
                           std::optional<std::uint16_t> sensor) const {
    return TokenPlace{number_, id_, board, sensor};
}

void TokenRef::open(std::optional<TokenSession>& session) {
    for (int moves = 0;; ++moves) {
        bool moved = false;
        StoreCall(place(), "cannot open the token", [&] {
            try {
                session.emplace(number_, id_);
            } catch (const rtError& e) {
                // A moved number can only be repaired when the ID is known; otherwise the failure
                // goes on to StoreCall.
                if (!id_ || !numberMoved(e)) throw;
                moved = true;
            }
        });
        if (!moved) {
            id_ = session->tokenId();
            return;
        }
        // moves counts the lookups: the opening is tried at most kMaxMoves + 1 times (four), with
        // a lookup between tries.
        if (moves == kMaxMoves) {
            throw CompanionError(ExitStatus::Token, place(),
                                 "tokens keep being pulled out or plugged in; try again");
        }
        findAgain();
    }
}

void TokenRef::findAgain() {
    if (const std::optional<std::uint16_t> number = numberOf(*id_, place())) {
        number_ = *number;
        return;
    }
    // The place names only the ID, since the number is stale.
    throw CompanionError(ExitStatus::Token, TokenPlace{{}, id_, {}, {}},
                         "the token is no longer present; insert it and run the command again");
}
