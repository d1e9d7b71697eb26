// Arbitrary bytes read as a backup file (either version). A file that is accepted must survive
// being saved and read again unchanged; one that is refused must be refused with the
// companion's own failure (any other exception ends the fuzzer).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/companion/backup_file.h"
#include "app/companion/companion_error.h"

namespace {

// Files in a private folder, removed when the fuzzer ends.
const std::string& scratchFolder() {
    // Never destroyed, so that it is still there when the files are removed at exit.
    static const std::string* const folder = [] {
        auto* path = new std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        *path += "/zkv-backup-fuzz-XXXXXX";
        if (::mkdtemp(path->data()) == nullptr) std::abort();
        std::atexit([] {
            for (const char* name : {"/input.json", "/again.json"}) {
                std::remove((*folder + name).c_str());
            }
            ::rmdir(folder->c_str());
        });
        return path;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = scratchFolder() + "/input.json";
    const std::string again = scratchFolder() + "/again.json";
    std::FILE* file = std::fopen(input.c_str(), "we");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    TokenImage image;
    try {
        image = LoadBackupFile(input);
    } catch (const CompanionError&) {
        return 0;
    }
    SaveBackupFile(again, image, true);
    const TokenImage read = LoadBackupFile(again);
    if (read.name != image.name || read.boards != image.boards) std::abort();
    return 0;
}
