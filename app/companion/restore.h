#pragma once

// Making a token hold exactly what an image holds: its name, its boards and every sensor's
// record, each checked by reading it back. The token is never formatted.

#include <cstddef>
#include <string>
#include <vector>

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"
#include "app/companion/token_ref.h"

struct RestoreResult {
    std::size_t written = 0;    // sensor files written and verified
    std::size_t unchanged = 0;  // sensor files that already held their record
    std::size_t deleted = 0;    // boards and sensor files deleted (replace only)
    // One line per record (or the name) that still read back wrong after a second write.
    std::vector<std::string> verificationFailures;
};

// A token that holds boards the image lacks, or sensors the image lacks on the image's boards,
// is refused (CompanionError, refused) before anything changes, unless replace is set: then
// those sensor files and boards (with all their sensor files) are deleted first. The token's
// other entries (its own directories, moisture-meter tables) are never touched. Sensor files
// that already hold their record are left alone; every other one is written and read back,
// and written once more when the read differs. Token failures end the restore at once
// (CompanionError, token failure); the token is then as far as the restore got, and running
// it again completes it.
RestoreResult RestoreImage(const TokenImage& image, TokenRef& token, bool replace,
                           ProgressLine& progress);

// "restored: sensor files: 51 written, 0 already right", the result line of one token.
std::string RestoreSummary(const RestoreResult& result);
