#pragma once

// A token named by its number on the command line and held by its ID. Token numbers are
// positions among the readers holding a token, so they move when a token is pulled out or
// plugged in (a technician taking away a finished token during a clone); the ID does not.
// Every piece of work on a token runs as a step that checks the ID before and after and is
// repeated on the token's new number when the numbers moved in between.

#include <cstdint>
#include <optional>
#include <type_traits>

#include "app/companion/companion_error.h"

class TokenRef {
  public:
    // Reads the ID of the token with this number. Throws CompanionError (token failure).
    static TokenRef resolve(std::uint16_t number);

    std::uint16_t number() const { return number_; }
    std::uint32_t id() const { return id_; }

    TokenPlace place(std::optional<std::uint16_t> board = {},
                     std::optional<std::uint16_t> sensor = {}) const;

    // Runs step (which must be safe to repeat) on this token; see above. Throws
    // CompanionError (token failure) when the token is gone or the numbers keep moving.
    template <typename Step>
    auto onToken(Step step) -> decltype(step());

  private:
    static constexpr int kMaxMoves = 3;

    TokenRef(std::uint16_t number, std::uint32_t id) : number_(number), id_(id) {}

    // Whether the number still names this token (one ID read).
    bool stillHere() const;
    // Makes the number name this token again, looking it up by ID among the tokens present.
    void findAgain();

    std::uint16_t number_;
    std::uint32_t id_;
    // The last check found the number naming this token and nothing ran on it since. False at
    // first: a clone resolves every token before it works on the first one.
    bool checked_ = false;
};

template <typename Step>
auto TokenRef::onToken(Step step) -> decltype(step()) {
    for (int moves = 0;; ++moves) {
        if (!checked_ && !stillHere()) findAgain();
        checked_ = false;
        if constexpr (std::is_void_v<decltype(step())>) {
            step();
            if ((checked_ = stillHere())) return;
        } else {
            auto result = step();
            if ((checked_ = stillHere())) return result;
        }
        if (moves == kMaxMoves) {
            throw CompanionError(ExitStatus::Token, place(),
                                 "tokens keep being pulled out or plugged in; try again");
        }
    }
}
