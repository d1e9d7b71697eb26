#pragma once

// The results of backup, restore, clone and import-ini as JSON documents (--json).

#include "app/companion/json_text.h"
#include "app/companion/restore.h"
#include "app/companion/token_ref.h"

// {"number": 0, "id": "0x1A2B3C4D"}
Json TokenToJson(const TokenRef& token);

// What a restore did (or, in a dry run, would do) on one token.
Json RestoreResultToJson(const RestoreResult& result, bool dryRun);
