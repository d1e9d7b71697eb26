// clone: one token's (or backup file's) contents onto each of several tokens, one result line
// per token.

#include <set>

#include "app/companion/commands.h"
#include "app/companion/image_source.h"
#include "app/companion/replace_question.h"
#include "app/companion/restore.h"
#include "app/companion/result_json.h"

namespace {

// Every destination is looked up before anything is written: a missing token, or a token
// named twice or also as the source, stops the clone with nothing changed.
std::vector<TokenRef> resolveDestinations(const std::vector<std::string>& arguments,
                                          const std::optional<std::uint32_t>& sourceId) {
    // Each destination is resolved in turn, so the first bad argument stops the loop.
    std::vector<TokenRef> tokens;
    std::set<std::uint32_t> ids;
    for (const std::string& argument : arguments) {
        tokens.push_back(TokenRef::resolve(argument));
        TokenRef& token = tokens.back();
        // Compared by token ID, so the same token named once by number and once by ID is caught
        // here. The spelling check in the command line sees only identical texts.
        if (token.identify() == sourceId) {
            throw CompanionError(ExitStatus::Usage,
                                 DescribePlace(token.place()) + " is the source of the clone");
        }
        // Also compared by ID, for two different spellings of one destination.
        if (!ids.insert(*token.id()).second) {
            throw CompanionError(ExitStatus::Usage,
                                 DescribePlace(token.place()) + " is named twice");
        }
    }
    return tokens;
}

}  // namespace

ExitStatus RunClone(const std::string& source, const std::vector<std::string>& destinations,
                    const RestoreRequest& request, const CommandOutput& output) {
    ProgressLine progress = ProgressLine::onStandardError();
    std::optional<std::uint32_t> sourceId;
    // Only a source that parses as a token argument is looked up. Anything else is loaded as a
    // backup file and leaves no ID to exclude.
    if (ParseTokenArgument(source)) sourceId = TokenRef::resolve(source).identify();
    // Destinations are resolved before the source is loaded, so a bad destination stops the clone
    // before the source is read.
    std::vector<TokenRef> tokens = resolveDestinations(destinations, sourceId);
    progress.setPrefix("source: ");
    NamedImage named;
    try {
        named = LoadImage(source, progress);
    } catch (...) {
        progress.clear();
        throw;
    }
    ExitStatus status = ExitStatus::Ok;
    Json results = Json::array();
    // A CompanionError on one token is recorded and the loop goes on. Only the first non-Ok
    // status, from an error or a verification failure, becomes the exit status.
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        TokenRef& token = tokens[k];
        progress.setPrefix("token " + std::to_string(k + 1) + " of " +
                           std::to_string(tokens.size()) + ", ");
        std::string line;
        Json entry = {{"token", TokenToJson(token)}};
        try {
            // The replace question is built for each token, tied to that token and to --yes.
            const RestoreOptions options{request.replace, request.dryRun,
                                         ReplaceQuestion(token, request.yes)};
            const RestoreResult result = RestoreImage(named.image, token, options, progress);
            progress.clear();
            for (const std::string& failure : result.verificationFailures) {
                std::fprintf(output.err, "zkv-tokenctl: %s\n", failure.c_str());
            }
            if (!result.verificationFailures.empty() && status == ExitStatus::Ok) {
                status = ExitStatus::Verification;
            }
            for (const std::string& planned : result.planned) {
                // Planned actions are printed only in text mode; with --json they are part of the
                // token's entry.
                if (!request.json) std::fprintf(output.out, "would %s\n", planned.c_str());
            }
            line = RestoreSummary(result, request.dryRun);
            entry.update(RestoreResultToJson(result, request.dryRun));
        } catch (const CompanionError& e) {
            progress.clear();
            std::fprintf(output.err, "zkv-tokenctl: %s\n", e.what());
            if (status == ExitStatus::Ok) status = e.status();
            line = "FAILED";
            entry["error"] = e.what();
        }
        if (request.json) {
            results.push_back(std::move(entry));
        } else {
            std::fprintf(output.out, "%s: %s\n", DescribePlace(token.place()).c_str(),
                         line.c_str());
            // Flushed after each token, so each result line shows as soon as that token is done.
            std::fflush(output.out);
        }
    }
    if (request.json) {
        // With --json nothing goes to standard output until every token is done. The document then
        // holds the source's label and one entry per token.
        std::fputs(JsonText({{"source", named.label}, {"tokens", std::move(results)}}).c_str(),
                   output.out);
    }
    return status;
}
