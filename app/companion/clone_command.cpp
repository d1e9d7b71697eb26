// clone: one token's (or backup file's) contents onto each of several tokens, one result line
// per token.

#include <algorithm>
#include <set>

#include "app/companion/commands.h"
#include "app/companion/image_source.h"
#include "app/companion/restore.h"

namespace {

// Every destination is looked up before anything is written: a missing token or a token
// named twice stops the clone with nothing changed.
std::vector<TokenRef> resolveDestinations(const std::vector<std::uint16_t>& numbers,
                                          std::optional<std::uint16_t> source) {
    std::set<std::uint16_t> named;
    for (std::uint16_t number : numbers) {
        if (number == source) {
            throw CompanionError(ExitStatus::Usage,
                                 "token " + std::to_string(number) + " is the source of the clone");
        }
        if (!named.insert(number).second) {
            throw CompanionError(ExitStatus::Usage,
                                 "token " + std::to_string(number) + " is named twice");
        }
    }
    std::vector<TokenRef> tokens;
    std::set<std::uint32_t> ids;
    for (std::uint16_t number : numbers) {
        tokens.push_back(TokenRef::resolve(number));
        if (!ids.insert(tokens.back().id()).second) {
            throw CompanionError(ExitStatus::Token, DescribePlace(tokens.back().place()) +
                                                        ": another destination has the same ID");
        }
    }
    return tokens;
}

}  // namespace

ExitStatus RunClone(const std::string& source, const std::vector<std::uint16_t>& destinations,
                    bool replace, const CommandOutput& output) {
    ProgressLine progress = ProgressLine::onStandardError();
    std::vector<TokenRef> tokens = resolveDestinations(destinations, TokenNumberOf(source));
    progress.setPrefix("source: ");
    NamedImage named;
    try {
        named = LoadImage(source, progress);
    } catch (...) {
        progress.clear();
        throw;
    }
    ExitStatus status = ExitStatus::Ok;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        TokenRef& token = tokens[k];
        progress.setPrefix("token " + std::to_string(k + 1) + " of " +
                           std::to_string(tokens.size()) + ", ");
        std::string line;
        try {
            const RestoreResult result = RestoreImage(named.image, token, replace, progress);
            progress.clear();
            for (const std::string& failure : result.verificationFailures) {
                std::fprintf(output.err, "zkv-tokenctl: %s\n", failure.c_str());
            }
            if (!result.verificationFailures.empty() && status == ExitStatus::Ok) {
                status = ExitStatus::Verification;
            }
            line = RestoreSummary(result);
        } catch (const CompanionError& e) {
            progress.clear();
            std::fprintf(output.err, "zkv-tokenctl: %s\n", e.what());
            if (status == ExitStatus::Ok) status = e.status();
            line = "FAILED";
        }
        std::fprintf(output.out, "%s: %s\n", DescribePlace(token.place()).c_str(), line.c_str());
        std::fflush(output.out);
    }
    return status;
}
