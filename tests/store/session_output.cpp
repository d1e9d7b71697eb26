/*
 * Runs one token session with its output captured and timed, and returns the error, the split
 * lines and the elapsed milliseconds as a SessionRun. linesUntilLock gives the progress lines each
 * session prints up to its lock attempt.
 */
#include "tests/store/session_output.h"

#include "tests/support/no_secrets.h"

namespace sessiontest {

SessionRun runSession(LoginKind kind, std::uint16_t tokenNumber,
                      const std::function<void(Token::Card&)>& body) {
    SessionRun run;
    std::string out;
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    {
        CapturedOutput captured;
        try {
            Token::Context context;
            CardGuard session = OpenTokenSession(kind, context, tokenNumber);
            if (body) body(session.card());
        } catch (const rtError& e) {
            // The guard was already destroyed by unwinding, so lines it printed while closing are
            // in the capture.
            run.error = e;
        }
        out = captured.out();
        err = captured.err();
    }
    run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // Both streams are checked as one text before splitting.
    rig::expectNoSecrets(out + err);
    run.out = splitLines(out);
    run.err = splitLines(err);
    return run;
}

std::vector<std::string> linesUntilLock(const std::string& readerName) {
    return {"Establish resource-manger context", "Snapshot tokens in the system",
            "Connect to the token in '" + readerName + "' reader", "Locking token",
            "Trying to lock token in 3 seconds..."};
}

}  // namespace sessiontest
