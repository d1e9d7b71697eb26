#include "app/companion/backup_document.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

#include "app/companion/companion_error.h"
#include "store/administration.h"
#include "store/enumeration.h"
#include "store/text_codec.h"

namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string hexBits(std::uint32_t bits) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", bits);
    return text;
}

// A float as a JSON number that converts back to exactly the same float; null when JSON
// cannot hold it.
Json readableFloat(float value) {
    if (!std::isfinite(value)) return nullptr;
    const double shortest = std::strtod(ExactFloatText(value).c_str(), nullptr);
    if (bitsOf(static_cast<float>(shortest)) == bitsOf(value)) return shortest;
    return static_cast<double>(value);
}

// An integer JSON value that fits 64 signed bits; nothing for anything else.
std::optional<std::int64_t> integerOf(const Json& value) {
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return {};
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return {};
}

const char* kindKey(WordKind kind) {
    switch (kind) {
        case WordKind::Float:
            return "float";
        case WordKind::Flag:
            return "flag";
        case WordKind::Integer:
            break;
    }
    return "integer";
}

// Reading one document, with the place of every complaint.
class DocumentReader {
  public:
    explicit DocumentReader(std::string source) : source_(std::move(source)) {}

    TokenImage image(const Json& document) {
        if (!document.is_object()) fail("not a backup document (no JSON object)");
        if (document.value("format", Json()) != kBackupFormat) {
            fail("not a backup document (\"format\" is not \"" + std::string(kBackupFormat) +
                 "\")");
        }
        const Json& version = member(document, "version");
        if (integerOf(version) != kBackupVersion) {
            fail("backup version " + version.dump() + " is not supported (only " +
                 std::to_string(kBackupVersion) + ")");
        }
        TokenImage image;
        if (const auto id = document.find("tokenId"); id != document.end()) {
            image.tokenId = tokenId(*id);
        }
        image.name = tokenName(member(document, "name"));
        const Json& boards = member(document, "boards");
        if (!boards.is_array()) fail("\"boards\" is not a list");
        std::set<FileId> seen;
        for (const Json& board : boards) {
            image.boards.push_back(boardImage(board));
            if (!seen.insert(image.boards.back().number).second) fail("the board is listed twice");
            place_ = {};
        }
        return image;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        const std::string where = DescribePlace(place_) + (word_ < 0 ? "" : wordPlace());
        throw CompanionError(ExitStatus::File,
                             source_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    std::string wordPlace() const {
        return (place_.board ? ", word " : "word ") + std::to_string(word_);
    }

    const Json& member(const Json& object, const char* key) const {
        const auto found = object.find(key);
        if (found == object.end()) fail(std::string("\"") + key + "\" is missing");
        return *found;
    }

    // "0x0A0B0C0D", as TokenIdText writes it.
    std::uint32_t tokenId(const Json& text) const {
        const std::string value = text.is_string() ? text.get<std::string>() : "";
        std::uint32_t id = 0;
        const char* end = value.data() + value.size();
        if (value.size() != 10 || value.compare(0, 2, "0x") != 0 ||
            std::from_chars(value.data() + 2, end, id, 16).ptr != end) {
            fail("\"tokenId\" is not a token ID such as \"0x0A0B0C0D\"");
        }
        return id;
    }

    std::string tokenName(const Json& name) const {
        if (!name.is_string()) fail("\"name\" is not a text");
        const std::optional<std::string> bytes = Utf8ToCp1251(name.get<std::string>());
        if (!bytes || bytes->find('\0') != std::string::npos) {
            fail("the token name has characters a token cannot hold");
        }
        if (bytes->size() > kReadTokenNameBytes) {
            fail("the token name is longer than " + std::to_string(kReadTokenNameBytes) +
                 " characters");
        }
        return name.get<std::string>();
    }

    BoardImage boardImage(const Json& board) {
        if (!board.is_object()) fail("a board is not a JSON object");
        const Json& number = member(board, "number");
        const std::optional<std::int64_t> value = integerOf(number);
        if (!value || *value < 0 || *value > 0xFFFF || !IsBoardEntry(static_cast<FileId>(*value))) {
            fail("board number " + number.dump() + " is not a board number");
        }
        BoardImage image{static_cast<FileId>(*value), {}};
        place_.board = image.number;
        const Json& sensors = member(board, "sensors");
        if (!sensors.is_array()) fail("\"sensors\" is not a list");
        std::set<SensorId> seen;
        for (const Json& sensor : sensors) {
            image.sensors.push_back(sensorImage(sensor));
            if (!seen.insert(image.sensors.back().id).second) fail("the sensor is listed twice");
            place_.sensor.reset();
        }
        return image;
    }

    SensorImage sensorImage(const Json& sensor) {
        if (!sensor.is_object()) fail("a sensor is not a JSON object");
        const Json& idText = member(sensor, "id");
        const std::optional<SensorId> id = sensorId(idText);
        if (!id) fail("sensor ID " + idText.dump() + " is not a sensor ID such as \"0x2001\"");
        place_.sensor = *id;
        const Json& parameters = member(sensor, "parameters");
        if (!parameters.is_object()) fail("\"parameters\" is not a JSON object");
        if (parameters.size() != SensorRecord::kWordCount) {
            fail("the sensor has " + std::to_string(parameters.size()) + " parameters instead of " +
                 std::to_string(SensorRecord::kWordCount));
        }
        SensorImage image{*id, {}};
        for (int word = 0; word < SensorRecord::kWordCount; ++word) {
            word_ = word;
            image.record.setWordBits(
                word, wordBits(member(parameters, std::to_string(word).c_str()), KindOfWord(word)));
        }
        word_ = -1;
        return image;
    }

    static std::optional<SensorId> sensorId(const Json& text) {
        if (!text.is_string()) return {};
        const std::string& value = text.get_ref<const std::string&>();
        if (value.size() < 3 || value.size() > 6 || value.compare(0, 2, "0x") != 0) return {};
        unsigned id = 0;
        const auto [end, error] =
            std::from_chars(value.data() + 2, value.data() + value.size(), id, 16);
        if (error != std::errc() || end != value.data() + value.size()) return {};
        if (id == 0 || id == FilePath::kRootId || id == 0x3FFF || id == 0xFFFF) return {};
        return static_cast<SensorId>(id);
    }

    std::uint32_t wordBits(const Json& entry, WordKind kind) const {
        if (!entry.is_object()) fail("not a JSON object");
        const char* key = kindKey(kind);
        const Json& value = member(entry, key);
        if (kind != WordKind::Float) {
            const std::optional<std::int64_t> integer = integerOf(value);
            if (!integer || *integer < INT32_MIN || *integer > INT32_MAX) {
                fail("\"" + std::string(key) + "\" is not a 32-bit integer");
            }
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(*integer));
        }
        const Json& bitsText = member(entry, "bits");
        std::uint32_t bits = 0;
        const std::string text = bitsText.is_string() ? bitsText.get<std::string>() : "";
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
        if (text.size() != 8 || error != std::errc() || end != text.data() + text.size()) {
            fail("\"bits\" is not 8 hexadecimal digits");
        }
        float exact = 0;
        std::memcpy(&exact, &bits, sizeof exact);
        const bool agrees = value.is_null()
                                ? !std::isfinite(exact)
                                : value.is_number() && bitsOf(value.get<float>()) == bits;
        if (!agrees) fail("\"float\" " + value.dump() + " disagrees with \"bits\" " + text);
        return bits;
    }

    std::string source_;
    TokenPlace place_;
    int word_ = -1;
};

}  // namespace

std::string ExactFloatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

Json ParametersToJson(const SensorRecord& record) {
    Json parameters = Json::object();
    for (const SensorWord& word : kSensorWords) {
        Json entry = Json::object();
        if (!word.name.empty()) entry["name"] = std::string(word.name);
        const std::uint32_t bits = record.wordBits(word.number);
        if (word.kind == WordKind::Float) {
            entry["float"] = readableFloat(record.floatWord(word.number));
            entry["bits"] = hexBits(bits);
        } else {
            entry[kindKey(word.kind)] = record.intWord(word.number);
        }
        parameters[std::to_string(word.number)] = std::move(entry);
    }
    return parameters;
}

Json BackupToJson(const TokenImage& image) {
    Json document = Json::object();
    document["format"] = kBackupFormat;
    document["version"] = kBackupVersion;
    if (image.tokenId) document["tokenId"] = TokenIdText(*image.tokenId);
    document["name"] = image.name;
    Json boards = Json::array();
    for (const BoardImage& board : image.boards) {
        Json sensors = Json::array();
        for (const SensorImage& sensor : board.sensors) {
            sensors.push_back(
                {{"id", SensorIdText(sensor.id)}, {"parameters", ParametersToJson(sensor.record)}});
        }
        boards.push_back({{"number", board.number}, {"sensors", std::move(sensors)}});
    }
    document["boards"] = std::move(boards);
    return document;
}

TokenImage BackupFromJson(const Json& document, const std::string& source) {
    return DocumentReader(source).image(document);
}
