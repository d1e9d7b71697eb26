#pragma once

// A virtual token in a sandbox reader whose answers a test can replace, to show how the file
// operations take answers a sound token never gives.

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "emulator/token_state.h"
#include "emulator/virtual_token.h"

namespace filestest {

class RewritingToken {
  public:
    // Called on the serving thread after the token has answered a command: other answer bytes
    // (data + SW1 SW2) to send instead, or nullopt to send the token's own answer.
    using Rewrite = std::function<std::optional<emulator::Bytes>(const emulator::Bytes& command,
                                                                 const emulator::Bytes& answer)>;

    // Inserts the token into the sandbox reader and waits until pcscd reports it present.
    RewritingToken(int reader, emulator::TokenState state, Rewrite rewrite);
    // Pulls it out and waits until pcscd reports the reader empty.
    ~RewritingToken();
    RewritingToken(const RewritingToken&) = delete;
    RewritingToken& operator=(const RewritingToken&) = delete;

    emulator::VirtualToken& token() { return token_; }

  private:
    void serve();
    void stop();

    int reader_;
    emulator::VirtualToken token_;
    Rewrite rewrite_;
    int socket_ = -1;
    std::thread thread_;
};

}  // namespace filestest
