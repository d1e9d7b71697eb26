/*
 * Reads and writes backup documents on disk or on the standard streams. Loading reads the whole
 * text first. It then parses it with a callback that tracks open objects so that a key given twice
 * is refused. Last, BackupFromJson checks the content. Saving serialises the image and writes it
 * either to standard output or through ReplaceFile. Every failure is thrown as a CompanionError
 * whose message begins with the file's name.
 */
#include "app/companion/backup_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "app/companion/backup_document.h"
#include "app/companion/companion_error.h"
#include "sensors/records/file_replace.h"

namespace {

// Only reading uses this helper, so "-" is shown as "standard input".
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw CompanionError(ExitStatus::File,
                         (path == kStandardStream ? "standard input" : path) + ": " + what);
}

std::string readDocumentText(const std::string& path) {
    if (path == kStandardStream) {
        // Reads standard input to its end. Only a bad stream counts as a read failure; empty input
        // fails later, when it is parsed.
        std::string text((std::istreambuf_iterator<char>(std::cin)),
                         std::istreambuf_iterator<char>());
        if (std::cin.bad()) fail(path, "cannot read standard input");
        return text;
    }
    struct stat info {};
    // Only a successful stat is examined, so a missing path falls through to ReadWholeFile and is
    // reported as "no such file".
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        fail(path,
             "not a regular file (a folder, FIFO or device); give a file, or - for "
             "standard input");
    }
    FileContents file = ReadWholeFile(path);
    if (file.status == FileReadStatus::Missing) fail(path, "no such file");
    if (file.status != FileReadStatus::Read) fail(path, "cannot read the file");
    return std::move(file.bytes);
}

// The message of a parse error without the library's "[json.exception...] " prefix; it says
// "parse error at line L, column C: ...".
std::string parseErrorText(const std::exception& e) {
    std::string text = e.what();
    // Everything after the first "] " is kept; a message without it is returned whole.
    const std::size_t start = text.find("] ");
    return start == std::string::npos ? text : text.substr(start + 2);
}

// Parses the text and refuses a key given twice in one object (the library would keep the
// last one silently).
Json parseStrictly(const std::string& text, const std::string& path) {
    struct Container {
        bool object = false;
        std::string name;  // "the document", or the key it is the value of ("boards")
        std::set<std::string> keys;
    };
    std::vector<Container> open;
    std::string lastKey;
    std::optional<std::string> duplicate;
    // A new container is named after the key it is the value of. A container inside an array takes
    // the array's name, so each board object is named "boards".
    const auto enter = [&](bool object) {
        std::string name = open.empty()         ? "the document"
                           : open.back().object ? "\"" + lastKey + "\""
                                                : open.back().name;
        open.push_back({object, std::move(name), {}});
    };
    // Key events arrive before the library stores the key, so a repeat is seen here. Only the
    // first repeat is kept, and parsing goes on: a later syntax error is still reported instead of
    // the duplicate.
    const Json::parser_callback_t check = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                enter(true);
                break;
            case Json::parse_event_t::array_start:
                enter(false);
                break;
            case Json::parse_event_t::key:
                lastKey = parsed.get<std::string>();
                if (!open.back().keys.insert(lastKey).second && !duplicate) {
                    duplicate = "the key \"" + lastKey + "\" is given twice in one object in " +
                                open.back().name;
                }
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                open.pop_back();
                break;
            case Json::parse_event_t::value:
                break;
        }
        return true;
    };
    Json document;
    try {
        document = Json::parse(text, check);
    } catch (const Json::parse_error& e) {
        fail(path, "not a valid JSON document (damaged or cut short): " + parseErrorText(e));
    }
    // The duplicate is reported only once the whole text has parsed.
    if (duplicate) fail(path, *duplicate);
    return document;
}

}  // namespace

TokenImage LoadBackupFile(const std::string& path) {
    const Json document = parseStrictly(readDocumentText(path), path);
    // The reader gets the same label fail uses, so every message names the input the same way.
    return BackupFromJson(document, path == kStandardStream ? "standard input" : path);
}

void SaveBackupFile(const std::string& path, const TokenImage& image, bool replace) {
    const std::string text = JsonText(BackupToJson(image));
    if (path == kStandardStream) {
        // fflush is part of the check, so errors held in stdio's buffer are reported here too.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            throw CompanionError(ExitStatus::File, "cannot write to standard output");
        }
        return;
    }
    struct stat existing {};
    // lstat, so a dangling symbolic link also counts as an existing file.
    if (!replace && ::lstat(path.c_str(), &existing) == 0) {
        throw CompanionError(ExitStatus::Refused, path + ": the file exists; --force replaces it");
    }
    // Written whole beside the target and renamed over it: never half written.
    if (!ReplaceFile(path, text)) {
        throw CompanionError(ExitStatus::File,
                             path +
                                 ": cannot write the file (no such folder, no permission or "
                                 "no room)");
    }
}
