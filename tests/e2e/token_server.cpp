#include "tests/e2e/token_server.h"

#include <stdexcept>

#include "tests/support/token_rig.h"

namespace e2e {

TokenServer::TokenServer(const std::string& workDir,
                         const std::vector<emulator::TokenState>& tokens) {
    std::vector<std::string> command = {ZKV_VTOKEN, "serve"};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        files_.push_back(workDir + "/token" + std::to_string(i) + ".json");
        tokens[i].save(files_.back());
        command.insert(command.end(),
                       {"--port", std::to_string(rig::readerPort(static_cast<int>(i))), "--state",
                        files_.back()});
    }
    server_ = std::make_unique<Process>(command, Environment{}, workDir + "/vtoken.log");
    for (std::size_t i = 0; i < tokens.size(); ++i) rig::waitForCard(static_cast<int>(i), true);
}

TokenServer::~TokenServer() {
    server_->terminate();
    for (std::size_t i = 0; i < files_.size(); ++i) {
        try {
            rig::waitForCard(static_cast<int>(i), false);
        } catch (const std::exception&) {
            // The next test's sandbox is its own; nothing waits on this one.
        }
    }
}

}  // namespace e2e
