#pragma once

// The steps of opening a token session, in the order OpenTokenSession runs them. The token
// list runs the first two once and then opens a session per token. Each step writes its
// progress lines and raises rtError on failure.

#include <cstdint>
#include <string>

#include "card/context.h"
#include "card/database.h"
#include "store/session.h"

namespace session_steps {

// Establishes the PC/SC context in user scope (code 3).
void establishContext(Token::Context& context);

// Takes a snapshot of the readers holding a token (code 4).
void takeSnapshot(Token::Database& snapshot);

// The reader of the token with this number: code 18 when the snapshot holds no token at all,
// code 5 when it holds none with that number.
std::string readerOf(const Token::Database& snapshot, std::uint16_t tokenNumber);

// Takes the reader's lock (at most 500 ms, code 17), connects (code 6) and begins the card
// transaction (code 7). The lock comes first: a connect waits without limit while another
// session holds its transaction on the reader. Nobody is logged out on a failure here: until
// the lock is held the token belongs to whoever holds it.
CardGuard connectLocked(Token::Context& context, const std::string& reader);

// Logs out whatever login another program left and logs in as asked (code 8).
void logIn(Token::Card& card, LoginKind kind);

}  // namespace session_steps
