#pragma once

// A token named on the command line and held by its ID. Token numbers are positions among
// the readers holding a token, so they move when a token is pulled out or plugged in (a
// technician taking away a finished token during a clone); the ID does not. All work on a
// token runs in one store session that checks the ID at its start; when the number names
// another token by then, the token is looked up again by its ID.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/companion/companion_error.h"
#include "app/companion/store_call.h"
#include "store/token_session.h"

// A token as the command line names it: its number as list shows it ("0"), or its ID
// ("0x1A2B3C4D", eight hexadecimal digits), which stays when tokens come and go.
struct TokenArgument {
    std::optional<std::uint16_t> number;
    std::optional<std::uint32_t> id;
    bool operator==(const TokenArgument&) const = default;
};

// The token the text names, or nothing when it names none (a file name, say).
std::optional<TokenArgument> ParseTokenArgument(const std::string& text);

class TokenRef {
  public:
    // The token the argument names: by number at once (its ID is read by its first session,
    // or by identify), by ID looked up among the tokens present. Throws CompanionError (usage
    // for text naming no token, token failure for an ID that is not there).
    static TokenRef resolve(const std::string& argument);
    static TokenRef resolve(const TokenArgument& argument);

    std::uint16_t number() const { return number_; }
    // Known once identified or after the first session.
    std::optional<std::uint32_t> id() const { return id_; }
    // Reads the ID now when it is not known yet (one short session). Throws CompanionError.
    std::uint32_t identify();

    TokenPlace place(std::optional<std::uint16_t> board = {},
                     std::optional<std::uint16_t> sensor = {}) const;

    // Runs work(TokenSession&) in one session on this token: one lock, one login, one logout
    // for all of it. Failures of the session's opening become CompanionErrors (token failure);
    // work turns its own store failures into CompanionErrors naming their place.
    template <typename Work>
    auto inSession(Work work) -> decltype(work(std::declval<TokenSession&>()));

  private:
    static constexpr int kMaxMoves = 3;

    TokenRef(std::uint16_t number, std::optional<std::uint32_t> id) : number_(number), id_(id) {}

    // Opens the session, looking the token up again by ID when its number moved.
    void open(std::optional<TokenSession>& session);
    // Makes the number name this token again, looking it up by ID among the tokens present.
    void findAgain();
    // The number of the token with this ID among the tokens present.
    static std::optional<std::uint16_t> numberOf(std::uint32_t id, const TokenPlace& place);

    std::uint16_t number_;
    std::optional<std::uint32_t> id_;
};

template <typename Work>
auto TokenRef::inSession(Work work) -> decltype(work(std::declval<TokenSession&>())) {
    std::optional<TokenSession> session;
    open(session);
    return work(*session);
}
