#include "tests/store/session_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace sessiontest {

CapturedOutput::CapturedOutput()
    : out_(open_memstream(&outText_, &outSize_)), err_(open_memstream(&errText_, &errSize_)) {
    if (out_ == nullptr || err_ == nullptr) throw std::runtime_error("cannot capture output");
    SetDiagnosticStreams(out_, err_);
}

CapturedOutput::~CapturedOutput() {
    SetDiagnosticStreams(stdout, stderr);
    std::fclose(out_);
    std::fclose(err_);
    std::free(outText_);
    std::free(errText_);
}

std::string CapturedOutput::out() const {
    std::fflush(out_);
    return std::string(outText_, outSize_);
}

std::string CapturedOutput::err() const {
    std::fflush(err_);
    return std::string(errText_, errSize_);
}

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
            run.error = e;
        }
        out = captured.out();
        err = captured.err();
    }
    run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    expectNoCredentials(out + err);
    run.out = splitLines(out);
    run.err = splitLines(err);
    return run;
}

void expectNoCredentials(const std::string& text) {
    const CredentialField fields[] = {
        TokenCredentials::kUserPassword, TokenCredentials::kFactoryUserPin,
        TokenCredentials::kAdminPassword, TokenCredentials::kFactoryAdminPin};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const std::string secret(reinterpret_cast<const char*>(TokenCredentials::data(fields[i])),
                                 fields[i].length);
        EXPECT_EQ(text.find(secret), std::string::npos)
            << "credential field " << i + 1 << " appears in the session's output";
    }
}

std::vector<std::string> linesUntilLock(const std::string& readerName) {
    return {"Establish resource-manger context", "Snapshot tokens in the system",
            "Connect to the token in '" + readerName + "' reader", "Locking token",
            "Trying to lock token in 3 seconds..."};
}

}  // namespace sessiontest
