#pragma once

// The companion's subcommands. Each writes its results to out and returns the exit status;
// a failure that ends it is raised as CompanionError for the caller to print. Commands that
// carry on after a failure (clone, one line per token) print those failures to err.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/exit_status.h"

struct CommandOutput {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

ExitStatus RunList(bool json, const CommandOutput& output);

// A token argument is its number as list shows it ("0") or its ID ("0x1A2B3C4D").
struct ShowOptions {
    std::string token;
    std::optional<std::uint16_t> board;
    std::optional<std::uint16_t> sensor;  // needs board; implies parameters
    bool parameters = false;
    bool json = false;
};
ExitStatus RunShow(const ShowOptions& options, const CommandOutput& output);

ExitStatus RunBackup(const std::string& argument, const std::string& file, bool force, bool json,
                     const CommandOutput& output);

// How restore and clone change a token.
struct RestoreRequest {
    bool replace = false;  // delete what the backup lacks
    bool yes = false;      // delete without asking
    bool dryRun = false;   // only say what would be done
    bool json = false;
};
ExitStatus RunRestore(const std::string& file, const std::string& argument,
                      const RestoreRequest& request, const CommandOutput& output);

// source: a token or a backup file.
ExitStatus RunClone(const std::string& source, const std::vector<std::string>& destinations,
                    const RestoreRequest& request, const CommandOutput& output);

// a and b: tokens or backup files.
ExitStatus RunDiff(const std::string& a, const std::string& b, bool json,
                   const CommandOutput& output);

struct ReportOptions {
    std::string source;                  // a token number or a backup file
    std::optional<std::string> against;  // marks the values that differ from this side
    std::string file;                    // .pdf or .html
    bool force = false;                  // replace an existing file
};
ExitStatus RunReport(const ReportOptions& options, const CommandOutput& output);

struct SensorAddress {
    std::string token;
    std::uint16_t board = 0;
    std::uint16_t sensor = 0;
};
ExitStatus RunExportIni(const SensorAddress& address, const std::string& file,
                        const CommandOutput& output);
ExitStatus RunImportIni(const std::string& file, const SensorAddress& address, bool json,
                        const CommandOutput& output);
