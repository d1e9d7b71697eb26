// vtoken: creates virtual token state files and serves them into vpcd readers.

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "emulator/virtual_token.h"
#include "emulator/vpcd_link.h"
#include "emulator/vtoken_options.h"

namespace {

using namespace emulator;

// Stops when the target file exists and force is not set; a successful stat counts as "exists".
// Returns the exit status that main passes on.
int create(const CreateCommand& command) {
    struct stat info;
    if (!command.force && stat(command.file.c_str(), &info) == 0) {
        std::cerr << "vtoken: " << command.file << " exists (use --force to replace it)\n";
        return 1;
    }
    // Any kind other than "blank" or "factory" builds a ready token. The parser admits only these
    // three kinds, and only ready uses the name and boards.
    TokenState state = command.kind == "blank" ? TokenState::blank(command.id)
                       : command.kind == "factory"
                           ? TokenState::factory(command.id)
                           : TokenState::ready(command.id, command.name, command.boards);
    if (command.moistureTable) addMoistureMeterTable(state);
    state.save(command.file);
    std::printf("created %s token 0x%08X in %s\n", command.kind.c_str(), command.id,
                command.file.c_str());
    return 0;
}

struct Served {
    std::unique_ptr<VirtualToken> token;
    std::unique_ptr<VpcdLink> link;
};

// Loads every state file before any link connects, so a file that cannot be read throws before any
// card is inserted. Then inserts each token into its port, waits for SIGINT or SIGTERM, and pulls
// every token out.
int serve(const ServeCommand& command) {
    // Signals are taken synchronously below; the serving threads inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // With these signals blocked, neither one ends the process by default, so the wait below
    // catches it and the links are pulled in order.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<Served> served;
    for (const ServedToken& entry : command.tokens) {
        auto token = std::make_unique<VirtualToken>(TokenState::load(entry.file));
        token->persistTo(entry.file);
        served.push_back({std::move(token), nullptr});
    }
    for (std::size_t i = 0; i < served.size(); ++i) {
        // The link keeps a reference to the token. The token lives behind a unique_ptr, so it
        // stays at the same address while served grows. Entry i of served belongs to
        // command.tokens[i].
        served[i].link = std::make_unique<VpcdLink>(*served[i].token, command.tokens[i].port);
        served[i].link->setCommandDelay(command.delayMs);
        // If this throws, main reports the error and returns 1; as served unwinds, the links
        // already made are pulled by their destructors.
        served[i].link->insert();
        std::printf("serving token 0x%08X from %s on port %u\n", served[i].token->id(),
                    command.tokens[i].file.c_str(), command.tokens[i].port);
        // Flushed so that a reader on a pipe sees each line at once, since stdout is fully
        // buffered when it is not a terminal.
        std::fflush(stdout);
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    for (Served& s : served) s.link->pull();
    return 0;
}

}  // namespace

// Exit status 2 means bad arguments (the usage text is printed too), 1 means a failure while
// creating or serving, and otherwise it is the status the command returns.
int main(int argc, char** argv) {
    VtokenCommand command;
    try {
        command = parseVtokenArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "vtoken: " << e.what() << "\n" << kVtokenUsage;
        return 2;
    }
    try {
        // Whatever is not a create command is a serve command.
        if (auto* c = std::get_if<CreateCommand>(&command)) return create(*c);
        return serve(std::get<ServeCommand>(command));
    } catch (const std::exception& e) {
        std::cerr << "vtoken: " << e.what() << "\n";
        return 1;
    }
}
