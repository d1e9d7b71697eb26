/*
 * Runs one vtoken server process per reader, each serving a token from its JSON state file on that
 * reader's port. After starting or stopping a server it waits through rig until pcscd reports the
 * card present or gone. Tokens and readers are paired by index, and a reader whose token was
 * pulled holds a null server.
 */
#include "tests/e2e/token_server.h"

#include <stdexcept>

#include "tests/support/token_rig.h"

namespace e2e {

TokenServer::TokenServer(const std::string& workDir,
                         const std::vector<emulator::TokenState>& tokens)
    : workDir_(workDir), servers_(tokens.size()) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        files_.push_back(workDir + "/token" + std::to_string(i) + ".json");
        tokens[i].save(files_.back());
        plug(i, files_.back());
    }
}

TokenServer::~TokenServer() {
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        try {
            // Readers already emptied are skipped. Errors are swallowed because a throw out of a
            // destructor would end the test run.
            if (servers_[i]) pull(i);
        } catch (const std::exception&) {
            // The next test's sandbox is its own; nothing waits on this one.
        }
    }
}

void TokenServer::pull(std::size_t reader) {
    // The server is stopped, then the card's removal is awaited, so the next plug() starts from an
    // empty reader.
    servers_.at(reader)->terminate();
    servers_.at(reader).reset();
    rig::waitForCard(static_cast<int>(reader), false);
}

void TokenServer::plug(std::size_t reader, const std::string& stateFile) {
    const int number = static_cast<int>(reader);
    // The port comes from rig::readerPort for the same index the card wait uses, which ties this
    // server to that reader.
    servers_.at(reader) = std::make_unique<Process>(
        std::vector<std::string>{ZKV_VTOKEN, "serve", "--port",
                                 std::to_string(rig::readerPort(number)), "--state", stateFile},
        Environment{}, workDir_ + "/vtoken" + std::to_string(reader) + ".log");
    rig::waitForCard(number, true);
}

}  // namespace e2e
