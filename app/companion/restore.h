#pragma once

// Making a token hold exactly what an image holds: its name, its boards and every sensor
// file (record and size), each checked by reading it back. The token is never formatted. The
// whole restore runs in one store session, so no other program can use the token meanwhile.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"
#include "app/companion/token_ref.h"

struct RestoreOptions {
    bool replace = false;  // delete what the token holds and the image lacks
    bool dryRun = false;   // only say what would be done; no command that changes the token
    // Asked, outside the session, before anything is deleted; gets the list of what would
    // go. Empty: no question (--yes, or no terminal refused beforehand).
    std::function<bool(const std::vector<std::string>& deletions)> confirmDeletions;
};

struct RestoreResult {
    std::size_t written = 0;    // sensor files written and verified
    std::size_t unchanged = 0;  // sensor files that already held their record
    std::size_t deleted = 0;    // boards and sensor files deleted (replace only)
    std::size_t boardsCreated = 0;
    bool nameWritten = false;
    // Dry run: one line per change that would be made ("delete board 7", "write board 5,
    // sensor 0x2001 (new)").
    std::vector<std::string> planned;
    // One line per record (or the name) that still read back wrong after a second write.
    std::vector<std::string> verificationFailures;
};

// A token that holds boards the image lacks, or sensors the image lacks on the image's boards,
// is refused (CompanionError, refused) before anything changes, unless replace is set: then
// those sensor files and boards (with all their sensor files) are deleted first. Whether the
// result fits (free memory plus what is deleted or replaced, minus what is written) is worked
// out before the first write; when it does not, the token is refused unchanged
// (CompanionError, no room). The token's other entries (its own directories, moisture-meter
// tables, data files in its root) are never touched; an image without a name leaves the
// token's name alone. Sensor files that already hold their bytes are left alone; every other
// one is written and read back, and written once more when the read differs. Token failures
// end the restore at once (CompanionError, token failure); running it again completes it.
RestoreResult RestoreImage(const TokenImage& image, TokenRef& token, const RestoreOptions& options,
                           ProgressLine& progress);

// "restored: sensor files: 51 written, 0 already right", the result line of one token.
std::string RestoreSummary(const RestoreResult& result, bool dryRun);
