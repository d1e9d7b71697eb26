// backup and restore: a whole token to a backup file and back.

#include "app/companion/backup_file.h"
#include "app/companion/commands.h"
#include "app/companion/restore.h"
#include "app/companion/token_reader.h"

namespace {

std::string plural(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

ExitStatus RunBackup(std::uint16_t number, const std::string& file, bool force,
                     const CommandOutput& output) {
    ProgressLine progress = ProgressLine::onStandardError();
    TokenRef token = TokenRef::resolve(number);
    const TokenImage image = ReadTokenImage(token, progress);
    progress.clear();
    SaveBackupFile(file, image, force);
    std::fprintf(output.out, "%s: %s, %s saved to %s\n", DescribePlace(token.place()).c_str(),
                 plural(image.boards.size(), "board").c_str(),
                 plural(image.sensorCount(), "sensor").c_str(), file.c_str());
    return ExitStatus::Ok;
}

ExitStatus RunRestore(const std::string& file, std::uint16_t number, bool replace,
                      const CommandOutput& output) {
    // The whole file is read and checked before the token is touched.
    const TokenImage image = LoadBackupFile(file);
    ProgressLine progress = ProgressLine::onStandardError();
    TokenRef token = TokenRef::resolve(number);
    RestoreResult result;
    try {
        result = RestoreImage(image, token, replace, progress);
    } catch (...) {
        progress.clear();
        throw;
    }
    progress.clear();
    for (const std::string& line : result.verificationFailures) {
        std::fprintf(output.err, "zkv-tokenctl: %s\n", line.c_str());
    }
    std::fprintf(output.out, "%s: %s\n", DescribePlace(token.place()).c_str(),
                 RestoreSummary(result).c_str());
    return result.verificationFailures.empty() ? ExitStatus::Ok : ExitStatus::Verification;
}
