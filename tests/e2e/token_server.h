#pragma once

// Virtual tokens served from state files into the sandbox's readers by the vtoken program,
// token i into reader i, as a user would plug them in; each reader's token can be pulled out
// and another put in.

#include <memory>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "tests/e2e/process.h"

namespace e2e {

class TokenServer {
  public:
    // Saves each state into workDir/token<i>.json, serves them and waits until pcscd sees
    // every one.
    TokenServer(const std::string& workDir, const std::vector<emulator::TokenState>& tokens);
    ~TokenServer();  // pulls the tokens out

    // The state file of token i.
    const std::string& stateFile(std::size_t token) const { return files_.at(token); }

    // Pulls the token out of the reader (its state file stays) and waits until pcscd sees it
    // gone.
    void pull(std::size_t reader);
    // Serves the token of this state file in the reader, empty after pull(), and waits until
    // pcscd sees it.
    void plug(std::size_t reader, const std::string& stateFile);

  private:
    std::string workDir_;
    std::vector<std::string> files_;
    // One server per reader, so that each token comes and goes on its own.
    std::vector<std::unique_ptr<Process>> servers_;
};

}  // namespace e2e
