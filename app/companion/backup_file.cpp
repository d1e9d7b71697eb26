#include "app/companion/backup_file.h"

#include <sys/stat.h>

#include "app/companion/backup_document.h"
#include "app/companion/companion_error.h"
#include "sensors/file_replace.h"

TokenImage LoadBackupFile(const std::string& path) {
    const FileContents file = ReadWholeFile(path);
    if (file.status == FileReadStatus::Missing) {
        throw CompanionError(ExitStatus::File, path + ": no such file");
    }
    if (file.status != FileReadStatus::Read) {
        throw CompanionError(ExitStatus::File, path + ": cannot read the file");
    }
    const Json document = Json::parse(file.bytes, nullptr, false);
    if (document.is_discarded()) {
        throw CompanionError(ExitStatus::File,
                             path + ": not a complete JSON document (damaged or cut short)");
    }
    return BackupFromJson(document, path);
}

void SaveBackupFile(const std::string& path, const TokenImage& image, bool replace) {
    struct stat existing {};
    if (!replace && ::lstat(path.c_str(), &existing) == 0) {
        throw CompanionError(ExitStatus::Refused, path + ": the file exists; --force replaces it");
    }
    // Written whole beside the target and renamed over it: never half written.
    if (!ReplaceFile(path, JsonText(BackupToJson(image)))) {
        throw CompanionError(ExitStatus::File,
                             path +
                                 ": cannot write the file (no such folder, no permission or "
                                 "no room)");
    }
}
