/*
 * Makes a uniquely named folder under ZKV_SANDBOX_DIR, else TMPDIR, else /tmp, named after the
 * prefix, a dot and six characters filled in by mkdtemp; on destruction it removes the folder with
 * everything inside.
 */
#include "tests/support/scratch_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace rig {

namespace {

std::string baseFolder() {
    for (const char* variable : {"ZKV_SANDBOX_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = baseFolder() + "/" + prefix + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder like " + pattern);
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Errors are collected in ignored, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace rig
