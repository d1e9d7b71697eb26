// show: a token's boards and sensors, and with --parameters every parameter of the shown
// sensors in the editor's number format.

#include <algorithm>

#include "app/companion/backup_document.h"
#include "app/companion/commands.h"
#include "app/companion/parameter_text.h"
#include "app/companion/store_call.h"
#include "app/companion/token_reader.h"
#include "store/administration.h"
#include "store/enumeration.h"

namespace {

struct ShownSensor {
    SensorId id = 0;
    std::optional<SensorRecord> record;
};

struct ShownBoard {
    FileId number = 0;
    std::vector<ShownSensor> sensors;
};

struct ShownToken {
    std::string name;
    std::uint32_t freeMemory = 0;
    std::vector<ShownBoard> boards;
};

ShownToken readShown(TokenRef& token, const ShowOptions& options) {
    ShownToken shown;
    shown.name = token.onToken([&token] {
        return StoreCall(token.place(), "cannot read the token's name",
                         [&token] { return ReadTokenName(token.number()); });
    });
    shown.freeMemory = token.onToken([&token] {
        return StoreCall(token.place(), "cannot read the free memory",
                         [&token] { return ReadTokenFreeSpace(token.number()); });
    });
    std::vector<FileId> boards = token.onToken([&token] { return ListBoards(token); });
    if (options.board) {
        if (std::find(boards.begin(), boards.end(), *options.board) == boards.end()) {
            throw CompanionError(ExitStatus::Token, token.place(*options.board),
                                 "no such board on the token");
        }
        boards = {*options.board};
    }
    for (FileId board : boards) {
        ShownBoard shownBoard{board, {}};
        const std::vector<SensorId> sensors =
            token.onToken([&] { return ListSensors(token, board); });
        for (SensorId sensor : sensors) {
            if (options.sensor && sensor != *options.sensor) continue;
            shownBoard.sensors.push_back({sensor, {}});
        }
        if (options.sensor && shownBoard.sensors.empty()) {
            throw CompanionError(ExitStatus::Token, token.place(board, *options.sensor),
                                 "no such sensor on the board");
        }
        if (options.parameters || options.sensor) {
            token.onToken([&] {
                for (ShownSensor& sensor : shownBoard.sensors) {
                    sensor.record = RecordOfFile(ReadSensorFile(token, board, sensor.id));
                }
            });
        }
        shown.boards.push_back(std::move(shownBoard));
    }
    return shown;
}

Json parametersWithText(const SensorRecord& record) {
    Json parameters = ParametersToJson(record);
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        parameters[std::to_string(word)]["text"] = ParameterText(record, word);
    }
    return parameters;
}

Json shownToJson(const TokenRef& token, const ShownToken& shown) {
    Json boards = Json::array();
    for (const ShownBoard& board : shown.boards) {
        Json sensors = Json::array();
        for (const ShownSensor& sensor : board.sensors) {
            Json entry = {{"id", SensorIdText(sensor.id)}, {"sensor", SensorListLine(sensor.id)}};
            if (sensor.record) entry["parameters"] = parametersWithText(*sensor.record);
            sensors.push_back(std::move(entry));
        }
        boards.push_back({{"number", board.number}, {"sensors", std::move(sensors)}});
    }
    return {{"number", token.number()},
            {"id", TokenIdText(token.id())},
            {"name", shown.name},
            {"freeMemory", shown.freeMemory},
            {"boards", std::move(boards)}};
}

void printParameters(std::FILE* out, const SensorRecord& record) {
    for (const SensorWord& word : kSensorWords) {
        std::fprintf(out, "    %2d %-12s %s\n", word.number, std::string(word.name).c_str(),
                     ParameterText(record, word.number).c_str());
    }
}

void printShown(std::FILE* out, const TokenRef& token, const ShownToken& shown) {
    std::fprintf(out, "token %u  %s  %s  %u bytes free\n", token.number(),
                 TokenIdText(token.id()).c_str(), shown.name.c_str(), shown.freeMemory);
    for (const ShownBoard& board : shown.boards) {
        std::fprintf(out, "board %u: %zu sensor%s\n", board.number, board.sensors.size(),
                     board.sensors.size() == 1 ? "" : "s");
        for (const ShownSensor& sensor : board.sensors) {
            std::fprintf(out, "  sensor %s  %s\n", SensorIdText(sensor.id).c_str(),
                         SensorListLine(sensor.id).c_str());
            if (sensor.record) printParameters(out, *sensor.record);
        }
    }
}

}  // namespace

ExitStatus RunShow(const ShowOptions& options, const CommandOutput& output) {
    TokenRef token = TokenRef::resolve(options.token);
    const ShownToken shown = readShown(token, options);
    if (options.json) {
        std::fputs(JsonText(shownToJson(token, shown)).c_str(), output.out);
    } else {
        printShown(output.out, token, shown);
    }
    return ExitStatus::Ok;
}
