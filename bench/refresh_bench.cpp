// Measures the main window's refresh ("Обновить") with 1 and with 10 tokens present, beside
// the bare PC/SC sessions with the same commands. Run it inside scripts/pcsc-sandbox; the
// window is real and headless.

#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bare_pcsc.h"
#include "bench/report_table.h"
#include "bench/stats.h"
#include "bench/window_bench.h"
#include "store/enumeration.h"
#include "store/files.h"
#include "store/session.h"
#include "store/text_codec.h"
#include "tests/support/token_rig.h"
#include "ui/Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;
using Tokens = std::vector<std::unique_ptr<rig::PluggedToken>>;

// Token i goes into reader i with id 0x2000 + i and a CP1251 name, so i = 0 gives "Токен 10"; each
// token has two empty boards, 1234 and 77.
Tokens plugTokens(int count) {
    Tokens tokens;
    for (int i = 0; i < count; ++i) {
        const std::string name = Utf8ToCp1251("Токен " + std::to_string(10 + i)).value();
        tokens.push_back(std::make_unique<rig::PluggedToken>(
            i, emulator::TokenState::ready(0x2000 + i, name, {{1234, {}}, {77, {}}})));
    }
    return tokens;
}

void clearJournals(Tokens& tokens) {
    for (auto& token : tokens) token->token().clearJournal();
}

// Counts the commands received by all tokens, not only by the first.
double commandsSent(Tokens& tokens) {
    std::size_t sent = 0;
    for (auto& token : tokens) sent += token->token().journal().size();
    return static_cast<double>(sent);
}

// The sessions of one refresh: the token list (one session per token), then the first
// token's top level and free memory.
std::vector<CommandReplay> recordRefreshSessions(Tokens& tokens) {
    // The journals are cleared between store calls, so each replay holds the commands of a single
    // call; the enumeration contributes one replay per token.
    std::vector<CommandReplay> sessions;
    clearJournals(tokens);
    EnumerateTokens();
    for (auto& token : tokens) sessions.push_back(replayOf(token->token().journal()));
    clearJournals(tokens);
    ListDirectory(FilePath(), 0);
    sessions.push_back(replayOf(tokens[0]->token().journal()));
    clearJournals(tokens);
    ReadTokenFreeSpace(0);
    sessions.push_back(replayOf(tokens[0]->token().journal()));
    return sessions;
}

OperationResult measureRefresh(int tokenCount, int repeat) {
    Tokens tokens = plugTokens(tokenCount);
    TForm1 window;
    // The button is found by its object name "refresh".
    auto* refresh = window.findChild<QPushButton*>("refresh");
    if (refresh == nullptr) throw std::runtime_error("the main window has no refresh button");

    const std::vector<CommandReplay> sessions = recordRefreshSessions(tokens);
    std::size_t sessionCommands = 0;
    for (const CommandReplay& session : sessions) sessionCommands += session.commands.size();
    // One untimed click that checks the refresh sends exactly as many commands as the recorded
    // store calls, so the floors replay the same amount of work.
    clearJournals(tokens);
    refresh->click();
    if (commandsSent(tokens) != static_cast<double>(sessionCommands)) {
        throw std::runtime_error("the refresh sent " + std::to_string(commandsSent(tokens)) +
                                 " commands, its store calls " + std::to_string(sessionCommands));
    }

    std::vector<double> commands, op, bare, alone;
    // Each run times one click, then replays every recorded session once for floor (a) and once
    // for floor (b).
    for (int r = 0; r < repeat; ++r) {
        clearJournals(tokens);
        const Clock::time_point start = Clock::now();
        refresh->click();
        op.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        commands.push_back(commandsSent(tokens));
        double bareMs = 0;
        double aloneMs = 0;
        for (std::size_t s = 0; s < sessions.size(); ++s) {
            // The token list's sessions run inside the list's own context; each is replayed
            // on the first token, whose answers match.
            bareMs += timeBareSession(sessions[s], s < static_cast<std::size_t>(tokenCount));
            aloneMs += timeCommandsAlone(sessions[s]);
        }
        bare.push_back(bareMs);
        alone.push_back(aloneMs);
    }
    // With 1 the name is "refresh, 1 token"; with 10 it is "refresh, 10 tokens".
    const std::string name =
        "refresh, " + std::to_string(tokenCount) + (tokenCount == 1 ? " token" : " tokens");
    return {name, summarize(commands), summarize(op), summarize(bare), summarize(alone)};
}

int runBench(const BenchOptions& options) {
    rig::waitForReaders();
    std::printf(
        "refresh_bench: %d runs per column\n"
        "(a) bare PC/SC sessions with the same commands, (b) the commands alone on an open "
        "connection\n\n",
        options.repeat);
    std::vector<OperationResult> results;
    // Each measurement plugs in its own tokens, and they are dropped when measureRefresh returns.
    for (const int tokens : {1, 10}) results.push_back(measureRefresh(tokens, options.repeat));
    printReport(stdout, results);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // 200 runs by default and at most 10000, with no --delay-ms.
    return runWindowBenchMain(argc, argv,
                              {"refresh_bench",
                               "the main window's refresh with 1 and 10 tokens against bare PC/SC",
                               200,
                               10000,
                               {}},
                              runBench);
}
