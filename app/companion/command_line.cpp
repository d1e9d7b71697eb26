/*
 * Builds the command-line interface with CLI11 and runs the one subcommand given. defineCommands
 * registers each subcommand's options into a single shared Arguments object, paired with a closure
 * that reads those fields once parsing is over. RunCommandLine first rejects an unknown subcommand
 * word and then parses. After parsing it sets the store's diagnostic streams and runs the closure
 * whose subcommand was parsed. A CompanionError from a command becomes one line on standard error
 * plus its status; help, version and parse errors go through CLI11's exit handling.
 */
#include "app/companion/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include "app/companion/commands.h"
#include "app/companion/companion_error.h"
#include "app/companion/token_image.h"
#include "app/companion/token_ref.h"
#include "store/session.h"
#include "store/whole_token.h"

namespace {

// Sensor IDs are written in hexadecimal, with or without 0x: "2001", "0x2001".
std::optional<std::uint16_t> parseSensorId(std::string text) {
    // Either prefix case is stripped, then every remaining character must be a hex digit. "12345"
    // overflows 16 bits and is refused, as is zero. "0x" alone leaves empty text, which fails too.
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text.erase(0, 2);
    std::uint16_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || id == 0) {
        return {};
    }
    return id;
}

// Each validator returns an empty string to accept and a message to reject, as CLI11 expects.
const CLI::Validator kSensorIdText(
    [](std::string& text) {
        return parseSensorId(text) ? std::string() : "not a sensor ID in hexadecimal: " + text;
    },
    "HEX", "sensor ID");

const CLI::Validator kBoardNumber(
    [](std::string& text) {
        // Decimal only, with no sign or spaces. The value must be at most 0xFFFF before
        // IsBoardNumber is asked, so the cast cannot wrap.
        unsigned number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        const bool valid = error == std::errc() && end == text.data() + text.size() &&
                           number <= 0xFFFF && IsBoardNumber(static_cast<FileId>(number));
        return valid ? std::string() : "not a board number: " + text;
    },
    "BOARD", "board number");

const CLI::Validator kTokenText(
    [](std::string& text) {
        return ParseTokenArgument(text)
                   ? std::string()
                   : "not a token: " + text + " (a number or an ID such as 0x1A2B3C4D, as " +
                         "'zkv-tokenctl list' shows them)";
    },
    "TOKEN", "token number or ID");

// Everything the subcommands read from the command line.
struct Arguments {
    // verbose, json and force are shared by several subcommands; only the closure of the parsed
    // subcommand reads them.
    bool verbose = false;
    bool json = false;
    bool force = false;
    // Filled by restore and by clone through addRestoreOptions.
    RestoreRequest restore;
    std::string token;
    ShowOptions show;
    // Show's --board and --sensor are kept as text and converted in show's closure, so the options
    // are set only when given.
    std::string showBoard;
    std::string showSensor;
    std::string file;
    // SOURCE of clone and A of diff.
    std::string source;
    // B of diff.
    std::string other;
    std::vector<std::string> destinations;
    std::uint16_t board = 0;
    std::string sensor;
    ReportOptions report;
    // Text that is copied into the report options only when it is non-empty.
    std::string against;
};

constexpr char kTokenHelp[] = "token number or ID (0x1A2B3C4D), as 'list' shows it";

void addTokenArgument(CLI::App& command, std::string& token) {
    // A required positional, checked only for its form before any token is opened.
    command.add_option("TOKEN", token, kTokenHelp)->required()->check(kTokenText);
}

void addSensorArguments(CLI::App& command, Arguments& arguments) {
    addTokenArgument(command, arguments.token);
    command.add_option("BOARD", arguments.board, "board number")->required()->check(kBoardNumber);
    command.add_option("SENSOR", arguments.sensor, "sensor ID in hexadecimal (2001 or 0x2001)")
        ->required()
        ->check(kSensorIdText);
}

void addRestoreOptions(CLI::App& command, Arguments& arguments, const char* replaceHelp) {
    command.add_flag("--replace", arguments.restore.replace, replaceHelp);
    command.add_flag("-y,--yes", arguments.restore.yes,
                     "delete without asking (needed for --replace without a terminal)");
    command.add_flag("-n,--dry-run", arguments.restore.dryRun,
                     "only list what would be deleted, created and written; nothing is "
                     "changed");
    command.add_flag("--json", arguments.restore.json, "print the result as one JSON document");
}

SensorAddress sensorAddress(const Arguments& arguments) {
    // Relies on kSensorIdText having accepted the same text, so parseSensorId gives a value here.
    return {arguments.token, arguments.board, *parseSensorId(arguments.sensor)};
}

// Two arguments naming the same token the same way; the IDs are compared once the tokens have
// been found.
void refuseRepeatedTokens(const std::string& source, const std::vector<std::string>& tokens) {
    // Compares spellings only: "3" and "03", or a number and an ID for one token, pass here.
    // RunClone then compares them by ID.
    std::set<std::string> named;
    for (const std::string& token : tokens) {
        if (token == source) {
            throw CompanionError(ExitStatus::Usage,
                                 "token " + token + " is the source of the clone");
        }
        if (!named.insert(token).second) {
            throw CompanionError(ExitStatus::Usage, "token " + token + " is named twice");
        }
    }
}

// The subcommands, each with what it runs once parsed.
std::vector<std::pair<CLI::App*, std::function<ExitStatus()>>> defineCommands(
    CLI::App& app, Arguments& arguments, const CommandOutput& output) {
    // Every closure captures arguments and output by reference. Both live in RunCommandLine past
    // the loop that runs the commands.
    std::vector<std::pair<CLI::App*, std::function<ExitStatus()>>> commands;

    CLI::App* list = app.add_subcommand(
        "list",
        "The tokens present: number, ID, name, free memory. A token this program cannot log "
        "in to is listed as not formatted by this program.");
    list->add_flag("--json", arguments.json, "print one JSON document");
    commands.push_back({list, [&] { return RunList(arguments.json, output); }});

    CLI::App* show = app.add_subcommand(
        "show",
        "A token's name, free memory, boards and sensors (with each sensor file's size when it "
        "is not a record's 340 bytes) and the root's other entries; with --parameters every "
        "parameter of the shown sensors, in the parameter editor's number format.");
    addTokenArgument(*show, arguments.show.token);
    CLI::Option* board =
        show->add_option("--board", arguments.showBoard, "only this board")->check(kBoardNumber);
    show->add_option("--sensor", arguments.showSensor,
                     "only this sensor of the board, with its parameters")
        ->check(kSensorIdText)
        ->needs(board);
    show->add_flag("-p,--parameters", arguments.show.parameters,
                   "every parameter of every sensor shown");
    show->add_flag("--json", arguments.show.json, "print one JSON document");
    commands.push_back({show, [&] {
                            // stoul cannot fail here because kBoardNumber already accepted the
                            // same decimal text, which fits 16 bits.
                            ShowOptions options = arguments.show;
                            if (!arguments.showBoard.empty()) {
                                options.board =
                                    static_cast<std::uint16_t>(std::stoul(arguments.showBoard));
                            }
                            if (!arguments.showSensor.empty())
                                options.sensor = parseSensorId(arguments.showSensor);
                            return RunShow(options, output);
                        }});

    CLI::App* backup = app.add_subcommand(
        "backup",
        "Saves the whole token (name, boards, every sensor file with its size) into a backup "
        "file (JSON, version 2), read in one session. The file is written only once the whole "
        "token has been read; FILE - writes it to standard output.");
    addTokenArgument(*backup, arguments.token);
    backup->add_option("FILE", arguments.file, "backup file to write, or - for standard output")
        ->required();
    backup->add_flag("-f,--force", arguments.force, "replace FILE when it exists");
    backup->add_flag("--json", arguments.json, "print the result as one JSON document");
    commands.push_back({backup, [&] {
                            return RunBackup(arguments.token, arguments.file, arguments.force,
                                             arguments.json, output);
                        }});

    CLI::App* restore = app.add_subcommand(
        "restore",
        "Makes the token hold what the backup holds: its name, boards and sensor files (with "
        "their sizes), each checked by reading it back (written once more when it differs), "
        "all in one session. The whole file is checked before the token is touched, and "
        "whether the result fits in the token's memory; the token is never formatted. A token "
        "that holds boards the backup lacks, or sensors the backup lacks on its boards, is "
        "refused unchanged without --replace. FILE - reads standard input; version 1 backups "
        "are read too.");
    restore->add_option("FILE", arguments.file, "backup file, or - for standard input")->required();
    // Positionals fill in the order they are added, so restore takes FILE before TOKEN, the
    // reverse of backup.
    addTokenArgument(*restore, arguments.token);
    addRestoreOptions(*restore, arguments,
                      "first delete the boards the backup lacks, with all their sensors, and the "
                      "sensors the backup lacks on its boards (asks first on a terminal)");
    commands.push_back(
        {restore,
         [&] { return RunRestore(arguments.file, arguments.token, arguments.restore, output); }});

    CLI::App* clone = app.add_subcommand(
        "clone",
        "Restores the contents of token SOURCE (or of a backup file) onto each "
        "DESTINATION token, with one result line per token; a failure on one token "
        "does not stop the others. Progress is shown on a terminal.");
    clone->add_option("SOURCE", arguments.source, "token number or ID, or backup file")->required();
    // Every destination is checked as a token. The source is not, since it may be a backup file.
    clone->add_option("DESTINATION", arguments.destinations, "token numbers or IDs")
        ->required()
        ->check(kTokenText);
    addRestoreOptions(*clone, arguments, "on each destination, as restore --replace");
    commands.push_back({clone, [&] {
                            // A cheap spelling check before any token is opened.
                            refuseRepeatedTokens(arguments.source, arguments.destinations);
                            return RunClone(arguments.source, arguments.destinations,
                                            arguments.restore, output);
                        }});

    CLI::App* diff = app.add_subcommand(
        "diff",
        "Compares two tokens, a token and a backup file, or two backup files (- for standard "
        "input), parameter by parameter, with names and file sizes. Prints nothing (status 0) "
        "when they hold the same; otherwise one line per difference (status 1).");
    diff->add_option("A", arguments.source, "token number or ID, or backup file")->required();
    diff->add_option("B", arguments.other, "token number or ID, or backup file")->required();
    diff->add_flag("--json", arguments.json, "print one JSON document");
    commands.push_back(
        {diff, [&] { return RunDiff(arguments.source, arguments.other, arguments.json, output); }});

    CLI::App* report = app.add_subcommand(
        "report",
        "Writes a printable commissioning report (Russian, A4) of a token or a backup file: "
        "page 1 gives the token's ID, name, free memory, moisture-meter tables, the time of "
        "reading, the program and the machine, and a table of all boards and sensors with "
        "their key parameters; then one page per sensor with every parameter the parameter "
        "editor shows, grouped by its four pages, in its number format with the system's "
        "decimal separator; last, lines for the technician's name, signature and date. The "
        "format follows FILE's extension: .pdf (fonts embedded, pages numbered) or .html. "
        "The token is read in one session; nothing is written when it cannot be read.");
    report
        ->add_option("SOURCE", arguments.report.source,
                     "token number or ID, or backup file (- for standard input)")
        ->required()
        ->type_name("TOKEN|BACKUP");
    report->add_option("-o,--output", arguments.report.file, "report file to write: .pdf or .html")
        ->required()
        ->type_name("FILE");
    report
        ->add_option(
            "--against", arguments.against,
            "token number or ID, or backup file, to compare with: every value that differs "
            "is marked with the value there beside it, boards and sensors only one "
            "side holds are listed, and page 1 counts the values that differ")
        ->type_name("TOKEN|BACKUP");
    report->add_flag("-f,--force", arguments.report.force, "replace FILE when it exists");
    commands.push_back({report, [&] {
                            ReportOptions options = arguments.report;
                            // against is set only when the option was given.
                            if (!arguments.against.empty()) options.against = arguments.against;
                            return RunReport(options, output);
                        }});

    CLI::App* exportIni =
        app.add_subcommand("export-ini",
                           "Saves one sensor's parameters into an INI file (other content of the "
                           "file stays).");
    addSensorArguments(*exportIni, arguments);
    exportIni->add_option("FILE", arguments.file, "INI file")->required();
    commands.push_back({exportIni, [&] {
                            return RunExportIni(sensorAddress(arguments), arguments.file, output);
                        }});

    CLI::App* importIni =
        app.add_subcommand("import-ini",
                           "Writes the parameters of an INI file into one sensor (created when the "
                           "board lacks it) and checks them by reading them back.");
    // FILE comes first here and last in export-ini, because positionals fill in the order they are
    // added.
    importIni->add_option("FILE", arguments.file, "INI file")->required();
    addSensorArguments(*importIni, arguments);
    importIni->add_flag("--json", arguments.json, "print the result as one JSON document");
    commands.push_back({importIni, [&] {
                            return RunImportIni(arguments.file, sensorAddress(arguments),
                                                arguments.json, output);
                        }});
    return commands;
}

// The first word that is not an option, when it names no subcommand.
std::optional<std::string> unknownSubcommand(int argc, char** argv, const CLI::App& app) {
    // The program's own options before a subcommand take no value, so the first word not starting
    // with '-' is where the subcommand belongs. Empty words are skipped.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') continue;
        for (const CLI::App* command : app.get_subcommands({})) {
            if (command->get_name() == word) return std::nullopt;
        }
        return word;
    }
    return std::nullopt;
}

}  // namespace

ExitStatus RunCommandLine(int argc, char** argv) {
    CLI::App app(
        "zkv-tokenctl: back up, restore, clone, compare and report on ZKV700 configuration "
        "tokens.",
        "zkv-tokenctl");
    app.footer(kExitStatusHelp);
    // Exactly one subcommand must be given.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("zkv-tokenctl ") + ZKV_VERSION);
    // Options of the program itself (--verbose) are taken after the subcommand too.
    app.fallthrough();
    Arguments arguments;
    // Declared here so that it outlives every closure that captures it.
    const CommandOutput output;
    app.add_flag("-v,--verbose", arguments.verbose,
                 "show the token store's progress and error lines on standard error");
    const auto commands = defineCommands(app, arguments, output);
    // Checked before parsing, so the unknown word is named along with a hint to --help.
    if (const std::optional<std::string> word = unknownSubcommand(argc, argv, app)) {
        std::fprintf(output.err,
                     "zkv-tokenctl: unknown subcommand: %s ('zkv-tokenctl --help' lists them)\n",
                     word->c_str());
        return ExitStatus::Usage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, version or error text. It returns 0 for help and version
        // requests, which then end with Ok.
        const int code = app.exit(e);
        return code == 0 ? ExitStatus::Ok : ExitStatus::Usage;
    }
    // The store's English diagnostics never mix into the command's own output.
    SetDiagnosticStreams(arguments.verbose ? stderr : nullptr,
                         arguments.verbose ? stderr : nullptr);
    for (const auto& [command, run] : commands) {
        // Only the closure of the subcommand CLI11 marked as parsed runs.
        if (!command->parsed()) continue;
        try {
            return run();
        } catch (const CompanionError& e) {
            // Standard output is flushed first, so the error line follows whatever the command had
            // already printed.
            std::fflush(output.out);
            std::fprintf(output.err, "zkv-tokenctl: %s\n", e.what());
            return e.status();
        }
    }
    // Reached only when no registered subcommand reports being parsed.
    return ExitStatus::Usage;
}
