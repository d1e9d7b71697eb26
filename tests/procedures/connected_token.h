#pragma once

// A virtual token in a sandbox reader and a connection of the test's own to it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card/card.h"
#include "card/context.h"
#include "emulator/token_state.h"
#include "tests/support/token_rig.h"

namespace proctest {

class ConnectedToken {
  public:
    // Plugs the token in and connects to it; throws std::runtime_error when that fails.
    ConnectedToken(int reader, emulator::TokenState state);

    Token::Card& card() { return *card_; }
    emulator::VirtualToken& token() { return plugged_.token(); }
    rig::PluggedToken& plugged() { return plugged_; }

    // Test set-up: logs in with a PIN and forgets the commands sent so far.
    void login(std::uint8_t reference, const std::string& pin);
    // The commands the token received since the last login() or clearJournal().
    std::vector<emulator::Bytes> commands();

  private:
    rig::PluggedToken plugged_;
    Token::Context context_;
    std::unique_ptr<Token::Card> card_;
};

// A ready token whose directory 3F00/0000/0000 holds file 1000 with these contents.
emulator::TokenState withFile1000(const emulator::Bytes& contents);

// Name file contents: "TN", version, the length byte and the name's bytes, then extra bytes.
emulator::Bytes nameFile(std::uint8_t major, std::uint8_t minor, const std::string& name,
                         std::size_t extra = 0);

}  // namespace proctest
