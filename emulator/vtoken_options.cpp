/*
 * Parses vtoken's argument list into a create or a serve command and throws std::invalid_argument
 * with a message for the user at the first wrong argument. parseVtokenArguments picks the parser
 * by the first word. parseCreate reads options left to right, so a --board must come before any
 * --params that names its sensors, and a later --id or --name replaces an earlier one. Every
 * number goes through parseNumber, which checks the range after each digit. A sensor record starts
 * as kSensorRecordSize zero bytes, and setSensorWords then fills in its words.
 */
#include "emulator/vtoken_options.h"

#include <stdexcept>

#include "emulator/cp1251.h"
#include "emulator/sensor_words.h"
#include "emulator/token_state.h"

namespace emulator {

const char kVtokenUsage[] =
    "usage:\n"
    "  vtoken create blank|factory|ready FILE [--id HEX] [--force]\n"
    "         [--name TEXT] [--board N[:S1,S2...]]... [--params N:S:W=V[,W=V...]]...\n"
    "         [--moisture-table]   (all but --id and --force: ready only)\n"
    "  vtoken serve [--delay-ms N] --port P --state FILE [--port P2 --state FILE2 ...]\n"
    "Numbers are decimal or 0x-hex; --id is hex. Sensor files are 340 zero bytes\n"
    "until --params sets words W of sensor S on board N (given by --board first): floats for\n"
    "words 29 to 59, integers otherwise. --moisture-table adds a moisture-meter table (FFFE).\n"
    "--delay-ms N (0 to 10000) makes every served token take N ms to answer each command.\n";

namespace {

// Base 0 means decimal unless the text starts with "0x" or "0X", which switches to hex; base 16
// takes the same prefix as optional. For example, "0x1F" with base 0 leaves the digits "1F" in
// base 16, which gives 31. Signs, spaces and other stray characters fail the digit test.
std::uint64_t parseNumber(const std::string& text, int base, std::uint64_t max,
                          const std::string& what) {
    std::string digits = text;
    if (base == 0 && digits.size() > 2 && digits[0] == '0' &&
        (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    } else if (base == 16 && digits.size() > 2 && digits[0] == '0' &&
               (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
    } else if (base == 0) {
        base = 10;
    }
    // Empty text, including a bare "0x", is rejected here.
    if (digits.empty() || digits.size() > 16)
        throw std::invalid_argument("bad " + what + ": " + text);
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) throw std::invalid_argument("bad " + what + ": " + text);
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // The range is checked after each digit, so the value is at most max before the next
        // multiply. With the maxima used here (0xFFFFFFFF at most), value * 16 + 15 cannot wrap 64
        // bits. For example, the port "65536" passes at 6553 and then fails at 65536. Leading
        // zeros are accepted, so "00080" gives 80.
        if (value > max) throw std::invalid_argument(what + " out of range: " + text);
    }
    return value;
}

// Board and sensor numbers take decimal or 0x-hex, up to 0xFFFF.
std::uint16_t parseFileId(const std::string& text, const std::string& what) {
    return static_cast<std::uint16_t>(parseNumber(text, 0, 0xFFFF, what));
}

// N[:S1,S2...]
void addBoard(const std::string& spec, CreateCommand& create) {
    // With no colon, substr(0, npos) takes the whole spec as the board number.
    const auto colon = spec.find(':');
    const std::uint16_t board = parseFileId(spec.substr(0, colon), "board number");
    if (create.boards.count(board)) throw std::invalid_argument("board given twice: " + spec);
    // operator[] creates the board entry here, so a bare "--board 3" still gives board 3, with no
    // sensors.
    auto& sensors = create.boards[board];
    if (colon == std::string::npos) return;
    std::string rest = spec.substr(colon + 1);
    std::size_t start = 0;
    while (true) {
        const auto comma = rest.find(',', start);
        // For the last piece comma is npos, so comma - start wraps to a huge count and substr runs
        // to the end of the string. "5:1,2" gives sensors 1 and 2. "5:" or "5:1," leaves an empty
        // piece, which fails as a bad sensor ID.
        const std::uint16_t sensor = parseFileId(rest.substr(start, comma - start), "sensor ID");
        // emplace reports false when the ID is already on this board.
        if (!sensors.emplace(sensor, Bytes(kSensorRecordSize, 0)).second) {
            throw std::invalid_argument("sensor given twice on board: " + spec);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// N:S:W=V[,W=V...] on a sensor that an earlier --board created.
void setParams(const std::string& spec, CreateCommand& create) {
    const auto first = spec.find(':');
    // The second colon is searched for only when a first colon exists, so one npos test covers
    // both missing colons.
    const auto second = first == std::string::npos ? first : spec.find(':', first + 1);
    if (second == std::string::npos)
        throw std::invalid_argument("--params wants BOARD:SENSOR:WORDS: " + spec);
    const std::uint16_t board = parseFileId(spec.substr(0, first), "board number");
    const std::uint16_t sensor =
        parseFileId(spec.substr(first + 1, second - first - 1), "sensor ID");
    auto boardEntry = create.boards.find(board);
    // The sensor must already exist, made by an earlier --board. This is why the option order on
    // the command line matters.
    if (boardEntry == create.boards.end() || !boardEntry->second.count(sensor))
        throw std::invalid_argument("--params names a sensor no earlier --board gave: " + spec);
    setSensorWords(boardEntry->second.at(sensor), spec.substr(second + 1));
}

// Advances i onto the option's value, so the caller's loop goes on after that value. Throws when
// the option is the last argument.
const std::string& valueOf(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
    return args[++i];
}

CreateCommand parseCreate(const std::vector<std::string>& args) {
    if (args.size() < 3) throw std::invalid_argument("create needs a kind and a file");
    CreateCommand create;
    create.kind = args[1];
    create.file = args[2];
    if (create.kind != "blank" && create.kind != "factory" && create.kind != "ready") {
        throw std::invalid_argument("unknown token kind: " + create.kind);
    }
    for (std::size_t i = 3; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Checked before dispatch, so a ready-only option on a blank or factory token fails even
        // when its value would be bad.
        const bool readyOnly = option == "--name" || option == "--board" || option == "--params" ||
                               option == "--moisture-table";
        if (readyOnly && create.kind != "ready")
            throw std::invalid_argument(option + " is for ready tokens only");
        if (option == "--id") {
            create.id =
                static_cast<std::uint32_t>(parseNumber(valueOf(args, i), 16, 0xFFFFFFFF, "ID"));
        } else if (option == "--force") {
            create.force = true;
        } else if (option == "--board") {
            addBoard(valueOf(args, i), create);
        } else if (option == "--params") {
            setParams(valueOf(args, i), create);
        } else if (option == "--moisture-table") {
            create.moistureTable = true;
        } else if (option == "--name") {
            const std::optional<std::string> name = utf8ToCp1251(valueOf(args, i));
            if (!name)
                throw std::invalid_argument("name is not UTF-8 text that Windows-1251 can hold");
            // Windows-1251 uses one byte per character, so this byte count is also the character
            // count.
            if (name->size() > 255) throw std::invalid_argument("name longer than 255 characters");
            create.name = *name;
        } else {
            throw std::invalid_argument("unknown option: " + option);
        }
    }
    return create;
}

// Each --port must be followed at once by --state FILE, and such pairs may repeat. --delay-ms may
// come anywhere, and the last one given wins.
ServeCommand parseServe(const std::vector<std::string>& args) {
    ServeCommand serve;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--port") {
            ServedToken token;
            token.port =
                static_cast<std::uint16_t>(parseNumber(valueOf(args, i), 0, 0xFFFF, "port"));
            if (i + 1 >= args.size() || args[i + 1] != "--state") {
                throw std::invalid_argument("every --port needs a --state after it");
            }
            // Moves i onto "--state", so valueOf returns the file name that follows it. For
            // example, "--port 0x8C3 --state a.tok" gives port 2243 and file a.tok.
            ++i;
            token.file = valueOf(args, i);
            serve.tokens.push_back(token);
        } else if (args[i] == "--delay-ms") {
            serve.delayMs = static_cast<int>(parseNumber(valueOf(args, i), 0, 10000, "delay"));
        } else {
            throw std::invalid_argument("unexpected argument: " + args[i]);
        }
    }
    if (serve.tokens.empty())
        throw std::invalid_argument("serve needs at least one --port P --state FILE");
    return serve;
}

}  // namespace

// args holds the words after the program name.
VtokenCommand parseVtokenArguments(const std::vector<std::string>& args) {
    if (args.empty()) throw std::invalid_argument("no command given");
    if (args[0] == "create") return parseCreate(args);
    if (args[0] == "serve") return parseServe(args);
    throw std::invalid_argument("unknown command: " + args[0]);
}

}  // namespace emulator
