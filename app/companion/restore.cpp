#include "app/companion/restore.h"

#include <algorithm>
#include <map>
#include <optional>

#include "app/companion/store_call.h"
#include "app/companion/token_reader.h"
#include "app/companion/token_writer.h"
#include "store/administration.h"

namespace {

using Listing = std::map<FileId, std::vector<SensorId>>;  // board -> its entries

bool contains(const std::vector<SensorId>& ids, SensorId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Listing listToken(TokenRef& token) {
    Listing listing;
    for (FileId board : token.onToken([&token] { return ListBoards(token); })) {
        listing[board] = token.onToken([&token, board] { return ListSensors(token, board); });
    }
    return listing;
}

// What the token holds that the image lacks: whole boards, and sensors on the image's boards.
struct Extras {
    std::vector<FileId> boards;
    std::vector<std::pair<FileId, SensorId>> sensors;

    bool empty() const { return boards.empty() && sensors.empty(); }

    std::string describe() const {
        std::string text;
        if (!boards.empty()) {
            text = "boards the backup lacks (";
            for (std::size_t i = 0; i < boards.size(); ++i) {
                text += (i == 0 ? "" : ", ") + std::to_string(boards[i]);
            }
            text += ")";
        }
        if (!sensors.empty()) {
            text += (text.empty() ? "" : " and ") + std::string("sensors the backup lacks (");
            for (std::size_t i = 0; i < sensors.size(); ++i) {
                text += (i == 0 ? "board " : ", board ") + std::to_string(sensors[i].first) +
                        " sensor " + SensorIdText(sensors[i].second);
            }
            text += ")";
        }
        return text;
    }
};

Extras extrasOf(const Listing& listing, const TokenImage& image) {
    Extras extras;
    for (const auto& [board, sensors] : listing) {
        const BoardImage* wanted = image.findBoard(board);
        if (wanted == nullptr) {
            extras.boards.push_back(board);
            continue;
        }
        for (SensorId sensor : sensors) {
            if (FindSensor(*wanted, sensor) == nullptr) extras.sensors.push_back({board, sensor});
        }
    }
    return extras;
}

std::size_t deleteExtras(const Extras& extras, const Listing& listing, TokenRef& token) {
    std::size_t deleted = 0;
    for (const auto& [board, sensor] : extras.sensors) {
        token.onToken([&, board = board, sensor = sensor] { DeleteEntry(token, board, sensor); });
        ++deleted;
    }
    for (FileId board : extras.boards) {
        for (SensorId sensor : listing.at(board)) {
            token.onToken([&] { DeleteEntry(token, board, sensor); });
            ++deleted;
        }
        token.onToken([&] { DeleteEntry(token, board, std::nullopt); });
        ++deleted;
    }
    return deleted;
}

void restoreName(const std::string& name, TokenRef& token, RestoreResult& result) {
    const std::string current = token.onToken([&token] {
        return StoreCall(token.place(), "cannot read the token's name",
                         [&token] { return ReadTokenName(token.number()); });
    });
    if (current == name) return;
    const auto attempt = [&] { return WriteNameAndReadBack(token, name); };
    if (token.onToken(attempt) || token.onToken(attempt)) return;
    result.verificationFailures.push_back(DescribePlace(token.place()) +
                                          ": the name read back differs from \"" + name +
                                          "\", also after writing it again");
}

void restoreSensor(FileId board, const SensorImage& sensor, bool present, TokenRef& token,
                   RestoreResult& result) {
    if (present && token.onToken([&] {
            return FileHoldsRecord(ReadSensorFile(token, board, sensor.id), sensor.record);
        })) {
        ++result.unchanged;
        return;
    }
    const auto attempt = [&] { return WriteAndReadBack(token, board, sensor); };
    if (token.onToken(attempt) || token.onToken(attempt)) {
        ++result.written;
        return;
    }
    result.verificationFailures.push_back(
        DescribePlace(token.place(board, sensor.id)) +
        ": the record read back differs from the backup, also after writing it again");
}

}  // namespace

RestoreResult RestoreImage(const TokenImage& image, TokenRef& token, bool replace,
                           ProgressLine& progress) {
    progress.show("checking the token");
    const Listing listing = listToken(token);
    const Extras extras = extrasOf(listing, image);
    RestoreResult result;
    if (!extras.empty()) {
        if (!replace) {
            throw CompanionError(
                ExitStatus::Refused, token.place(),
                "holds " + extras.describe() + "; nothing was changed (--replace deletes them)");
        }
        progress.show("deleting what the backup lacks");
        result.deleted = deleteExtras(extras, listing, token);
    }
    restoreName(image.name, token, result);

    const std::size_t total = image.sensorCount();
    std::size_t done = 0;
    for (const BoardImage& board : image.boards) {
        const auto present = listing.find(board.number);
        if (present == listing.end()) token.onToken([&] { MakeBoard(token, board.number); });
        for (const SensorImage& sensor : board.sensors) {
            progress.show("sensor " + std::to_string(++done) + " of " + std::to_string(total));
            const bool exists = present != listing.end() && contains(present->second, sensor.id);
            restoreSensor(board.number, sensor, exists, token, result);
        }
    }
    return result;
}

std::string RestoreSummary(const RestoreResult& result) {
    std::string text = result.verificationFailures.empty() ? "restored: " : "NOT restored: ";
    text += "sensor files: " + std::to_string(result.written) + " written, " +
            std::to_string(result.unchanged) + " already right";
    if (result.deleted > 0) text += ", " + std::to_string(result.deleted) + " entries deleted";
    if (!result.verificationFailures.empty()) {
        text += ", " + std::to_string(result.verificationFailures.size()) + " failed verification";
    }
    return text;
}
