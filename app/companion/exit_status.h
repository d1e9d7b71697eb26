#pragma once

// The companion's exit statuses, one per kind of outcome. Scripts rely on these numbers; they
// are listed in --help and in docs/companion.md.

enum class ExitStatus : int {
    Ok = 0,            // done; diff: no differences
    Differences = 1,   // diff: the two sides differ
    Usage = 2,         // the command line is wrong
    Token = 3,         // a token is missing, refused a command or the exchange with it failed
    Verification = 4,  // a record or the name read back differs from what was written
    File = 5,          // a backup or INI file cannot be read, written or is damaged
    Refused = 6,       // the command would destroy data and was not asked to
    NoRoom = 7,        // the backup does not fit on the token; nothing was changed
};

inline constexpr char kExitStatusHelp[] =
    "Exit status: 0 done (diff: no differences), 1 diff found differences, 2 wrong command "
    "line, 3 token missing or token failure, 4 verification failed, 5 file cannot be read, "
    "written or is damaged, 6 refused to destroy data (or the question was not answered yes), "
    "7 the backup does not fit on the token (nothing was changed).";
