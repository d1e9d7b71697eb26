#pragma once

// Virtual tokens served from state files into the sandbox's readers by the vtoken program,
// token i into reader i, as a user would plug them in.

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

  private:
    std::vector<std::string> files_;
    std::unique_ptr<Process> server_;
};

}  // namespace e2e
