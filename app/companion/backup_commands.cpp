// backup and restore: a whole token to a backup file and back.

#include "app/companion/backup_file.h"
#include "app/companion/commands.h"
#include "app/companion/replace_question.h"
#include "app/companion/restore.h"
#include "app/companion/result_json.h"
#include "app/companion/token_reader.h"

namespace {

// The count, a space and the noun, with an "s" unless the count is exactly 1: plural(1, "sensor")
// gives "1 sensor", plural(0, "board") gives "0 boards".
std::string plural(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

ExitStatus RunBackup(const std::string& argument, const std::string& file, bool force, bool json,
                     const CommandOutput& output) {
    ProgressLine progress = ProgressLine::onStandardError();
    TokenRef token = TokenRef::resolve(argument);
    // The whole image is read before SaveBackupFile is reached, so an exception from the read
    // leaves the file untouched.
    TokenImage image = ReadTokenImage(token, progress);
    // The progress line is cleared before any result is printed, so the result does not land on
    // top of it.
    progress.clear();
    // Without force an existing file makes this throw (refused), and by then the token has already
    // been read once.
    SaveBackupFile(file, image, force);
    // With the document on standard output, the result goes beside it to standard error.
    std::FILE* out = file == kStandardStream ? output.err : output.out;
    if (json) {
        const Json document = {{"token", TokenToJson(token)},
                               {"file", file},
                               {"boards", image.boards.size()},
                               {"sensors", image.sensorCount()}};
        std::fputs(JsonText(document).c_str(), out);
    } else {
        std::fprintf(out, "%s: %s, %s saved to %s\n", DescribePlace(token.place()).c_str(),
                     plural(image.boards.size(), "board").c_str(),
                     plural(image.sensorCount(), "sensor").c_str(),
                     file == kStandardStream ? "standard output" : file.c_str());
    }
    return ExitStatus::Ok;
}

ExitStatus RunRestore(const std::string& file, const std::string& argument,
                      const RestoreRequest& request, const CommandOutput& output) {
    // The whole file is read and checked before the token is touched.
    const TokenImage image = LoadBackupFile(file);
    ProgressLine progress = ProgressLine::onStandardError();
    TokenRef token = TokenRef::resolve(argument);
    const RestoreOptions options{request.replace, request.dryRun,
                                 ReplaceQuestion(token, request.yes)};
    // Read-back mismatches come back in the result rather than as an exception, so the summary is
    // still printed for them.
    const RestoreResult result = RestoreImage(image, token, options, progress);
    progress.clear();
    // Each verification failure becomes its own line on standard error, ahead of the summary.
    for (const std::string& line : result.verificationFailures) {
        std::fprintf(output.err, "zkv-tokenctl: %s\n", line.c_str());
    }
    if (request.json) {
        Json document = {{"token", TokenToJson(token)}, {"file", file}};
        // The result's own keys are merged in beside "token" and "file".
        document.update(RestoreResultToJson(result, request.dryRun));
        std::fputs(JsonText(document).c_str(), output.out);
    } else {
        for (const std::string& line : result.planned) {
            std::fprintf(output.out, "would %s\n", line.c_str());
        }
        std::fprintf(output.out, "%s: %s\n", DescribePlace(token.place()).c_str(),
                     RestoreSummary(result, request.dryRun).c_str());
    }
    // Mismatches found on read-back turn a finished restore into the Verification status.
    return result.verificationFailures.empty() ? ExitStatus::Ok : ExitStatus::Verification;
}
