#pragma once

// Reading a whole token, in one store session. Failures are CompanionErrors naming the token.

#include "app/companion/progress_line.h"
#include "app/companion/token_image.h"
#include "app/companion/token_ref.h"

// The token's name, free memory, moisture-meter tables, boards and every sensor file (record
// and size), read in one session. Shows "reading sensor j" while reading.
TokenImage ReadTokenImage(TokenRef& token, ProgressLine& progress);
