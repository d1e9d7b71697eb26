// show: a token's boards and sensors, and with --parameters every parameter of the shown
// sensors in the editor's number format.

#include <algorithm>

#include "app/companion/backup_document.h"
#include "app/companion/commands.h"
#include "app/companion/parameter_text.h"
#include "app/companion/token_reader.h"
#include "sensors/records/sensor_words.h"
#include "store/enumeration.h"

namespace {

// The part of the token image that is shown: one board, one sensor, or all of it.
TokenImage selectShown(const TokenRef& token, TokenImage image, const ShowOptions& options) {
    // Without a board, the sensor option is not looked at and the whole image is shown; a sensor
    // is only narrowed down within a chosen board.
    if (!options.board) return image;
    const BoardImage* board = image.findBoard(*options.board);
    if (board == nullptr) {
        // An absent board ends the command with a token exit status before anything is printed,
        // since the image is read whole before this selection.
        throw CompanionError(ExitStatus::Token, token.place(*options.board),
                             "no such board on the token");
    }
    // The board is copied so the image's board list can be replaced by this single entry below.
    BoardImage shown = *board;
    if (options.sensor) {
        const SensorImage* sensor = FindSensor(shown, *options.sensor);
        if (sensor == nullptr) {
            throw CompanionError(ExitStatus::Token, token.place(*options.board, *options.sensor),
                                 "no such sensor on the board");
        }
        shown.sensors = {*sensor};
    }
    image.boards = {shown};
    return image;
}

// Four uppercase hexadecimal digits, zero-padded: an entry 0x2F becomes "002F".
std::string rootEntryText(FileId id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", id);
    return text;
}

// Starts from the JSON of the record's parameters and adds to each one a "text" field in the
// editor's format; each is keyed by its word number as text ("0", "1", ...), and the numbers run
// from 0 to kWordCount - 1.
Json parametersWithText(const SensorRecord& record) {
    Json parameters = ParametersToJson(record);
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        parameters[std::to_string(word)]["text"] = ParameterText(record, word);
    }
    return parameters;
}

// The name becomes JSON null when the token has none, free memory is 0 when it was not read, and
// the ID falls back to 0 when it is not yet known.
Json shownToJson(const TokenRef& token, const TokenImage& shown, bool parameters) {
    Json boards = Json::array();
    for (const BoardImage& board : shown.boards) {
        Json sensors = Json::array();
        for (const SensorImage& sensor : board.sensors) {
            Json entry = {{"id", SensorIdText(sensor.id)},
                          {"sensor", SensorListLine(sensor.id)},
                          {"size", sensor.size}};
            if (parameters) entry["parameters"] = parametersWithText(sensor.record);
            sensors.push_back(std::move(entry));
        }
        boards.push_back({{"number", board.number}, {"sensors", std::move(sensors)}});
    }
    Json others = Json::array();
    for (FileId id : shown.otherRootEntries) others.push_back(rootEntryText(id));
    return {{"number", token.number()},
            {"id", TokenIdText(token.id().value_or(0))},
            {"name", shown.name ? Json(*shown.name) : Json(nullptr)},
            {"freeMemory", shown.freeMemory.value_or(0)},
            {"moistureTables", shown.moistureTables},
            {"otherRootEntries", std::move(others)},
            {"boards", std::move(boards)}};
}

// One line per entry of kSensorWords: the number right-aligned in two columns, the name
// left-aligned in twelve, then its text.
void printParameters(std::FILE* out, const SensorRecord& record) {
    for (const SensorWord& word : kSensorWords) {
        std::fprintf(out, "    %2d %-12s %s\n", word.number, std::string(word.name).c_str(),
                     ParameterText(record, word.number).c_str());
    }
}

void printShown(std::FILE* out, const TokenRef& token, const TokenImage& shown, bool parameters) {
    std::fprintf(out, "token %u  %s  %s  %u bytes free\n", token.number(),
                 TokenIdText(token.id().value_or(0)).c_str(),
                 shown.name ? shown.name->c_str() : "(no name)", shown.freeMemory.value_or(0));
    if (shown.moistureTables) std::fputs("moisture-meter tables present\n", out);
    if (!shown.otherRootEntries.empty()) {
        std::string entries;
        for (FileId id : shown.otherRootEntries) entries += " " + rootEntryText(id);
        std::fprintf(out, "other entries in the root (not boards, left alone):%s\n",
                     entries.c_str());
    }
    for (const BoardImage& board : shown.boards) {
        std::fprintf(out, "board %u: %zu sensor%s\n", board.number, board.sensors.size(),
                     board.sensors.size() == 1 ? "" : "s");
        for (const SensorImage& sensor : board.sensors) {
            std::fprintf(out, "  sensor %s  %s", SensorIdText(sensor.id).c_str(),
                         SensorListLine(sensor.id).c_str());
            // Only a file whose size differs from the record length gets its size printed.
            if (sensor.size != SensorRecord::kByteCount) {
                std::fprintf(out, "  (file of %u bytes)", sensor.size);
            }
            std::fputs("\n", out);
            if (parameters) printParameters(out, sensor.record);
        }
    }
}

}  // namespace

ExitStatus RunShow(const ShowOptions& options, const CommandOutput& output) {
    TokenRef token = TokenRef::resolve(options.token);
    ProgressLine progress = ProgressLine::onStandardError();
    TokenImage image = ReadTokenImage(token, progress);
    // Cleared before any output so that no half-written progress line is left on standard error
    // ahead of the report.
    progress.clear();
    const TokenImage shown = selectShown(token, std::move(image), options);
    // Naming a sensor implies showing its parameters, even without --parameters.
    const bool parameters = options.parameters || options.sensor.has_value();
    if (options.json) {
        std::fputs(JsonText(shownToJson(token, shown, parameters)).c_str(), output.out);
    } else {
        printShown(output.out, token, shown, parameters);
    }
    return ExitStatus::Ok;
}
