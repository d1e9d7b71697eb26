#pragma once

// The companion's command line: subcommands and their options, parsed with CLI11, and the
// run of the chosen subcommand.

#include "app/companion/exit_status.h"

// Parses the command line, runs the subcommand and returns its exit status. Wrong command
// lines are answered with a one-line reason and status 2; --help on the program or any
// subcommand with the help text and status 0.
ExitStatus RunCommandLine(int argc, char** argv);
