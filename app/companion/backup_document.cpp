/*
 * Converts a token image to and from the backup JSON document. BackupToJson and ParametersToJson
 * write the current version, giving each float word both a readable number and its exact bits.
 * BackupFromJson hands the document to a fresh DocumentReader, which walks boards, sensors and
 * words in order. As it goes, the reader records the board, sensor and word being read, so every
 * complaint names where it happened. It accepts both supported versions: version 2 demands sizes
 * and tails, version 1 has none and maps the old unnamed placeholder to no name.
 */
#include "app/companion/backup_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

#include "app/companion/companion_error.h"
#include "sensors/records/sensor_words.h"
#include "store/administration.h"
#include "store/enumeration.h"
#include "store/text_codec.h"

namespace {

// The float's four bytes taken through memcpy, so floats are compared by bit pattern: +0 and -0
// differ, and a NaN matches only an identical NaN pattern.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The name version 1 wrote for a token without a name; it is matched only when reading a version 1
// document.
constexpr char kUnnamedPlaceholder[] = "<Unnamed>";

// Two uppercase hex digits per byte with no separator: {0x0A, 0xFF} gives "0AFF", and no bytes
// give an empty string. pair holds two digits plus the terminator.
std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

// Always eight uppercase digits, zero-padded, so the reader's exact-length check accepts every
// value written here.
std::string hexBits(std::uint32_t bits) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", bits);
    return text;
}

// A float as a JSON number that converts back to exactly the same float; null when JSON
// cannot hold it.
Json readableFloat(float value) {
    // Infinities and NaN become null because JSON has no literal for them; the "bits" beside them
    // still carry the exact value.
    if (!std::isfinite(value)) return nullptr;
    // Parsing the shortest float text as a double yields the short decimal: 0.1f is written as 0.1
    // rather than 0.100000001490116...
    const double shortest = std::strtod(ExactFloatText(value).c_str(), nullptr);
    if (bitsOf(static_cast<float>(shortest)) == bitsOf(value)) return shortest;
    // Widening a float to double is exact, so this fallback also reads back as the same float.
    return static_cast<double>(value);
}

// An integer JSON value that fits 64 signed bits; nothing for anything else.
std::optional<std::int64_t> integerOf(const Json& value) {
    // Unsigned values above INT64_MAX give nothing rather than wrapping to a negative number.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return {};
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    // A floating JSON number, even a whole one such as 5.0, is not an integer here and gives
    // nothing.
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return {};
}

// The key under which a word's value sits in its entry. Integer, and any value outside the listed
// cases, falls through to "integer".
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

    // The format is checked before the version, so a file of another kind gets the format
    // complaint. value() with a null default makes a missing "format" fail the same comparison as
    // a wrong one.
    TokenImage image(const Json& document) {
        if (!document.is_object()) fail("not a backup document (no JSON object)");
        if (document.value("format", Json()) != kBackupFormat) {
            fail("not a backup document (\"format\" is not \"" + std::string(kBackupFormat) +
                 "\")");
        }
        const Json& version = member(document, "version");
        const std::optional<std::int64_t> number = integerOf(version);
        // A non-integer version gives an empty optional, which equals neither constant, so it is
        // refused here before *number is dereferenced.
        if (number != kBackupVersion && number != kFirstBackupVersion) {
            fail("backup version " + version.dump() + " is not supported (only " +
                 std::to_string(kFirstBackupVersion) + " and " + std::to_string(kBackupVersion) +
                 ")");
        }
        // Must be set before tokenName and the sensors are read, since both branch on the version.
        version_ = static_cast<int>(*number);
        TokenImage image;
        // "tokenId" is optional, but when present it must be well formed.
        if (const auto id = document.find("tokenId"); id != document.end()) {
            image.tokenId = tokenId(*id);
        }
        image.name = tokenName(member(document, "name"));
        const Json& boards = member(document, "boards");
        if (!boards.is_array()) fail("\"boards\" is not a list");
        std::set<FileId> seen;
        for (const Json& board : boards) {
            image.boards.push_back(boardImage(board));
            // The duplicate is found after the board has been read in full, so place_ still names
            // the repeated board in the message.
            if (!seen.insert(image.boards.back().number).second) fail("the board is listed twice");
            // Cleared after each board so that a complaint about the next board's shape or number
            // is not attributed to the previous board.
            place_ = {};
        }
        return image;
    }

  private:
    // The message is the source, then the place and word when there are any, then what went wrong.
    // With neither set it is just "source: what".
    [[noreturn]] void fail(const std::string& what) const {
        const std::string where = DescribePlace(place_) + (word_ < 0 ? "" : wordPlace());
        throw CompanionError(ExitStatus::File,
                             source_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    std::string wordPlace() const {
        // A comma is used only when a board is set, because the place text then comes first.
        return (place_.board ? ", word " : "word ") + std::to_string(word_);
    }

    const Json& member(const Json& object, const char* key) const {
        const auto found = object.find(key);
        if (found == object.end()) fail(std::string("\"") + key + "\" is missing");
        return *found;
    }

    // "0x0A0B0C0D", as TokenIdText writes it.
    std::uint32_t tokenId(const Json& text) const {
        // A non-string becomes empty and fails the length check. The text must be exactly a
        // lowercase "0x" followed by eight hex digits that from_chars consumes completely, so
        // "0x0A0B0C0G" fails. Eight digits cannot overflow 32 bits.
        const std::string value = text.is_string() ? text.get<std::string>() : "";
        std::uint32_t id = 0;
        const char* end = value.data() + value.size();
        if (value.size() != 10 || value.compare(0, 2, "0x") != 0 ||
            std::from_chars(value.data() + 2, end, id, 16).ptr != end) {
            fail("\"tokenId\" is not a token ID such as \"0x0A0B0C0D\"");
        }
        return id;
    }

    std::optional<std::string> tokenName(const Json& name) const {
        // Null is accepted only from version 2 on.
        if (name.is_null() && version_ >= kBackupVersion) return std::nullopt;
        if (!name.is_string()) fail("\"name\" is not a text");
        // The first version wrote the token list's placeholder for a token without a name.
        if (version_ == kFirstBackupVersion && name == kUnnamedPlaceholder) return std::nullopt;
        // The name must convert to the token's single-byte code page and hold no NUL byte. The
        // length limit counts the converted bytes, so a Cyrillic letter counts as one byte, not as
        // its two UTF-8 bytes.
        const std::optional<std::string> bytes = Utf8ToCp1251(name.get<std::string>());
        if (!bytes || bytes->find('\0') != std::string::npos) {
            fail("the token name has characters a token cannot hold");
        }
        if (bytes->size() > kReadTokenNameBytes) {
            fail("the token name is longer than " + std::to_string(kReadTokenNameBytes) +
                 " characters");
        }
        // The UTF-8 text is what the image keeps; the converted bytes served only the checks.
        return name.get<std::string>();
    }

    BoardImage boardImage(const Json& board) {
        if (!board.is_object()) fail("a board is not a JSON object");
        const Json& number = member(board, "number");
        const std::optional<std::int64_t> value = integerOf(number);
        // The range is checked before the cast, so a value such as 65541 cannot wrap into a number
        // that IsBoardNumber accepts.
        if (!value || *value < 0 || *value > 0xFFFF ||
            !IsBoardNumber(static_cast<FileId>(*value))) {
            fail("board number " + number.dump() + " is not a board number");
        }
        BoardImage image{static_cast<FileId>(*value), {}};
        // From here on, complaints name this board.
        place_.board = image.number;
        const Json& sensors = member(board, "sensors");
        if (!sensors.is_array()) fail("\"sensors\" is not a list");
        std::set<SensorId> seen;
        for (const Json& sensor : sensors) {
            image.sensors.push_back(sensorImage(sensor));
            if (!seen.insert(image.sensors.back().id).second) fail("the sensor is listed twice");
            // Cleared after each sensor, so an ID complaint about the next sensor is not
            // attributed to this one.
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
        // Exactly kWordCount keys are required, and each key from "0" upward is then looked up. An
        // extra or misspelt key therefore shows up as a count mismatch or as a missing key.
        if (parameters.size() != SensorRecord::kWordCount) {
            fail("the sensor has " + std::to_string(parameters.size()) + " parameters instead of " +
                 std::to_string(SensorRecord::kWordCount));
        }
        // The size starts as a full record. Version 1 keeps it; version 2 replaces it in readSize.
        SensorImage image{*id, {}, SensorRecord::kByteCount, {}};
        for (int word = 0; word < SensorRecord::kWordCount; ++word) {
            // word_ stays set while the word is read, so complaints from member and wordBits name
            // the word. It returns to -1 afterwards.
            word_ = word;
            image.record.setWordBits(
                word, wordBits(member(parameters, std::to_string(word).c_str()), KindOfWord(word)));
        }
        word_ = -1;
        // readSize runs after all words are stored because it checks the record's bytes against
        // the size.
        if (version_ >= kBackupVersion) readSize(sensor, image);
        return image;
    }

    // The file's size; a shorter file's record is zero past its end, a longer one's bytes
    // past the record are its "tail" in hexadecimal.
    void readSize(const Json& sensor, SensorImage& image) const {
        const std::optional<std::int64_t> size = integerOf(member(sensor, "size"));
        if (!size || *size < 0 || *size > 0xFFFF) fail("\"size\" is not a file size (0 to 65535)");
        image.size = static_cast<std::uint16_t>(*size);
        const SensorRecord::Bytes& bytes = image.record.bytes();
        // With size 100, every record byte from offset 100 on must be zero. With a size at or
        // beyond a full record, min leaves an empty range and nothing to check.
        if (std::any_of(bytes.begin() + std::min<std::ptrdiff_t>(*size, SensorRecord::kByteCount),
                        bytes.end(), [](std::uint8_t byte) { return byte != 0; })) {
            fail("parameters past the file's size of " + std::to_string(*size) +
                 " bytes are not 0");
        }
        // A size of kByteCount + 4 needs a tail of four bytes, that is eight hex digits. A size up
        // to kByteCount needs none.
        const std::size_t tailSize =
            image.size > SensorRecord::kByteCount ? image.size - SensorRecord::kByteCount : 0;
        const auto tail = sensor.find("tail");
        if (tailSize == 0) {
            // For a file no longer than a record, any "tail", even an empty one, is refused.
            if (tail != sensor.end()) fail("\"tail\" given for a file of at most 340 bytes");
            return;
        }
        if (tail == sensor.end()) fail("\"tail\" is missing for a file of more than 340 bytes");
        const std::optional<std::vector<std::uint8_t>> tailBytes = hexBytes(*tail);
        if (!tailBytes || tailBytes->size() != tailSize) {
            fail("\"tail\" is not " + std::to_string(tailSize) + " bytes in hexadecimal");
        }
        image.tail = *tailBytes;
    }

    static std::optional<std::vector<std::uint8_t>> hexBytes(const Json& text) {
        if (!text.is_string()) return {};
        const std::string& value = text.get_ref<const std::string&>();
        // An odd length is refused. Each pair is parsed on its own, so a sign or a space inside a
        // pair fails, and two digits cannot overflow a byte.
        if (value.size() % 2 != 0) return {};
        std::vector<std::uint8_t> bytes(value.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char* start = value.data() + 2 * i;
            const auto [end, error] = std::from_chars(start, start + 2, bytes[i], 16);
            if (error != std::errc() || end != start + 2) return {};
        }
        return bytes;
    }

    static std::optional<SensorId> sensorId(const Json& text) {
        if (!text.is_string()) return {};
        const std::string& value = text.get_ref<const std::string&>();
        // One to four hex digits after a lowercase "0x". Because of that length bound, the
        // unsigned result never exceeds 0xFFFF before the cast.
        if (value.size() < 3 || value.size() > 6 || value.compare(0, 2, "0x") != 0) return {};
        unsigned id = 0;
        const auto [end, error] =
            std::from_chars(value.data() + 2, value.data() + value.size(), id, 16);
        if (error != std::errc() || end != value.data() + value.size()) return {};
        // Zero, the root's ID, 0x3FFF and 0xFFFF are refused as sensor IDs.
        if (id == 0 || id == FilePath::kRootId || id == 0x3FFF || id == 0xFFFF) return {};
        return static_cast<SensorId>(id);
    }

    // Integer and flag words must fit signed 32 bits and are stored as their two's-complement
    // bits, so -1 becomes 0xFFFFFFFF.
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
        // For float words the bits decide, and "float" only has to agree with them.
        const Json& bitsText = member(entry, "bits");
        std::uint32_t bits = 0;
        const std::string text = bitsText.is_string() ? bitsText.get<std::string>() : "";
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
        // The length check comes after from_chars, but eight hex digits cannot overflow, so any
        // failure is a wrong length or a stray character.
        if (text.size() != 8 || error != std::errc() || end != text.data() + text.size()) {
            fail("\"bits\" is not 8 hexadecimal digits");
        }
        float exact = 0;
        std::memcpy(&exact, &bits, sizeof exact);
        // Null is correct only for bits that are infinite or NaN. A number is narrowed to float
        // and must match bit for bit: 1.5 with "3FC00000" passes, 1.5 with "3FC00001" fails, and 0
        // against the bits of -0 fails.
        const bool agrees = value.is_null()
                                ? !std::isfinite(exact)
                                : value.is_number() && bitsOf(value.get<float>()) == bits;
        if (!agrees) fail("\"float\" " + value.dump() + " disagrees with \"bits\" " + text);
        return bits;
    }

    std::string source_;
    // The board and sensor currently being read; fail puts them in front of every message.
    TokenPlace place_;
    // -1 while no word is being read.
    int word_ = -1;
    // Only a default until image() stores the document's own version.
    int version_ = kBackupVersion;
};

}  // namespace

// A negative NaN also gives "nan". to_chars without a format gives the shortest round-trip text,
// and 32 characters are more than any float needs.
std::string ExactFloatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Walks kSensorWords in its order, keyed by the word number as text. Float words get a readable
// value plus their exact bits; other kinds get one integer under their kind's key.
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
    // Written as null rather than left out, because the reader requires "name" to be present.
    document["name"] = image.name ? Json(*image.name) : Json(nullptr);
    Json boards = Json::array();
    for (const BoardImage& board : image.boards) {
        Json sensors = Json::array();
        for (const SensorImage& sensor : board.sensors) {
            // The reader refuses "tail" for a file no longer than a record and demands it for a
            // longer one. Tail must therefore be non-empty exactly when size exceeds a record.
            Json entry = {{"id", SensorIdText(sensor.id)}, {"size", sensor.size}};
            if (!sensor.tail.empty()) entry["tail"] = hexText(sensor.tail);
            entry["parameters"] = ParametersToJson(sensor.record);
            sensors.push_back(std::move(entry));
        }
        boards.push_back({{"number", board.number}, {"sensors", std::move(sensors)}});
    }
    document["boards"] = std::move(boards);
    return document;
}

TokenImage BackupFromJson(const Json& document, const std::string& source) {
    // A fresh reader for each document, since the reader keeps place, word and version state while
    // it works.
    return DocumentReader(source).image(document);
}
