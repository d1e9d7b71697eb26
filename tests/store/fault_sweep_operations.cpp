/*
 * Builds the operation tables for a fault sweep: each Operation pairs a starting token state and a
 * call turned into a comparable string with a rule giving the expected result when exchange k of a
 * clean run fails, and a rule judging the token's state afterwards. Expectation rules look up the
 * failed command through the clean journal's headers, counting k from 1. State rules get the
 * states before and after and whether the operation returned, and answer with an empty string when
 * the state is allowed or with text naming what is wrong. Format operations add a sixth element,
 * the call that formats the token again.
 */
#include "tests/store/fault_sweep_operations.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "store/administration.h"
#include "store/enumeration.h"
#include "store/files.h"
#include "store/text_codec.h"
#include "tests/store/enumeration_fixture.h"
#include "tests/store/fault_sweep_states.h"

namespace sweep {

namespace {

using emulator::Bytes;
using emulator::Node;
using emulator::Path;
using emulator::TokenState;

constexpr FileId kBoard = 0x0005;
constexpr FileId kEmptyBoard = 0x0007;
constexpr FileId kNewBoard = 0x0009;
constexpr FileId kSensor = 0x1001;
constexpr FileId kOtherSensor = 0x2000;
constexpr FileId kNewSensor = 0x2001;
// A read buffer far larger than one sensor record, so a full record always fits.
constexpr std::size_t kReadCapacity = 0x4FFF;
// Protection levels 3 (board directories) and 1 (sensor files and the name file).
const emulator::Rules kDirectoryRules = emulator::Rules::pinProtected(0x43, emulator::kUserPin);
const emulator::Rules kDataFileRules = emulator::Rules::pinProtected(0x42, emulator::kUserPin);
// A 340-byte record goes in two pieces.
const std::vector<std::size_t> kRecordPieces = {0, 256, emulator::kSensorRecordSize};

const char kName[] = "Стенд 3";
const char kNewName[] = "Линия №12";
const char kUnreadableEntry[] = "неопознанный токен - форматировать";

// The conversion is expected to succeed for the fixed names here; value() leaves no fallback.
std::string cp1251(const char* utf8) {
    return Utf8ToCp1251(utf8).value();
}

Bytes record(std::uint8_t seed) {
    Bytes bytes(emulator::kSensorRecordSize);
    // Byte i is i*13+seed modulo 256, so seed 1 starts 1, 14, 27; different seeds give different
    // records, telling old and new contents apart.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
    }
    return bytes;
}

Bytes nameFile(const std::string& name) {
    // Four fixed bytes, then the name's length in one byte, then the name itself.
    Bytes file = {0x54, 0x4E, 0x01, 0x00, static_cast<std::uint8_t>(name.size())};
    file.insert(file.end(), name.begin(), name.end());
    return file;
}

// A ready token with a name, a board holding two sensors and an empty board.
TokenState stocked() {
    return TokenState::ready(
        kTokenId, cp1251(kName),
        {{kBoard, {{kSensor, record(1)}, {kOtherSensor, record(2)}}}, {kEmptyBoard, {}}});
}

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // The separator goes only between parts: {"a", "b"} gives "a | b" and an empty list gives "".
    for (const auto& part : parts) text += (text.empty() ? "" : " | ") + part;
    return text;
}

std::string idList(const std::vector<FileId>& ids) {
    std::vector<std::string> parts;
    for (FileId id : ids) parts.push_back(hex32(id));
    return joined(parts);
}

std::string header(std::size_t k, const Journal& clean) {
    // k counts from 1, so exchange k is at index k-1; at() throws if k is past the clean run's
    // journal.
    return admintest::headers(clean).at(k - 1);
}

Expectation failsWith(std::int16_t code) {
    return {code, {}};
}

Expectation returns(std::string value) {
    return {std::nullopt, std::move(value)};
}

// A failed exchange anywhere: code 2.
Expectation communicationFailure(std::size_t, const Journal&) {
    return failsWith(2);
}

const Node* nodeAt(const TokenState& state, const Path& path) {
    // A token with no root file system has no node at any path.
    return state.root ? emulator::findNode(*state.root, path) : nullptr;
}

std::string unchanged(const TokenState& before, const TokenState& after, bool) {
    return sameFilesAndPins(before, after) ? "" : "the token changed";
}

// Only the node at path may differ; check says whether what is there now is allowed.
std::string onlyPathChanged(const TokenState& before, const TokenState& after, const Path& path,
                            const std::function<std::string(const Node*)>& check) {
    // Comparing both states with path removed isolates the operation's own file; check then judges
    // only that node.
    if (!sameFilesAndPins(without(before, path), without(after, path))) {
        return "something besides the operation's own file changed";
    }
    return check(nodeAt(after, path));
}

// A file replaced by a new one of written's contents: the old file, none, the new file
// partly or completely written; once the operation returned, only the new file.
std::function<std::string(const TokenState&, const TokenState&, bool)> replacedBy(
    Path path, Bytes written, std::vector<std::size_t> pieces) {
    // Captures by value so the returned function still holds path, data and pieces after
    // replacedBy returns.
    return [=](const TokenState& before, const TokenState& after, bool completed) {
        const Node* old = nodeAt(before, path);
        return onlyPathChanged(before, after, path, [&](const Node* now) -> std::string {
            if (now != nullptr && now->directory) return "a directory in place of the file";
            // Once returned, the full new contents with level-1 rules must be there.
            if (completed) {
                const bool done =
                    now != nullptr && now->data == written && now->rules == kDataFileRules;
                return done ? "" : "the operation returned without the file it wrote";
            }
            // Interrupted, the file may be gone, still the old one, or a new level-1 file that
            // isPartlyWritten accepts against the piece boundaries.
            if (now == nullptr) return "";
            if (old != nullptr && *now == *old) return "";
            if (!(now->rules == kDataFileRules)) return "the new file is not protected at level 1";
            if (isPartlyWritten(now->data, written, pieces)) return "";
            return "the file holds neither the old contents nor the new ones in part";
        });
    };
}

// A file or directory deleted: still there as it was, or gone; gone once the operation
// returned.
std::function<std::string(const TokenState&, const TokenState&, bool)> deleted(Path path) {
    return [=](const TokenState& before, const TokenState& after, bool completed) {
        return onlyPathChanged(before, after, path, [&](const Node* now) -> std::string {
            if (now == nullptr) return "";
            if (completed) return "the operation returned but the file is still there";
            // Interrupted, the file must be either gone or exactly as before.
            return *now == *nodeAt(before, path) ? "" : "the file changed instead of going";
        });
    };
}

}  // namespace

void PrintTo(const Operation& op, std::ostream* out) {
    *out << op.name;
}

std::vector<Operation> propertyOperations() {
    return {
        {"EnumerateTokens", stocked, [] { return joined(EnumerateTokens()); },
         // A token that cannot be opened or identified gets the placeholder; a name that
         // cannot be read leaves the ID alone.
         [](std::size_t k, const Journal& clean) {
             const std::string command = header(k, clean);
             // Failing the first exchange or the ID command gives the placeholder; any later
             // failure, such as in the name read, leaves the ID with its trailing space and no
             // name.
             if (k == 1 || command == "00 CA 01 81") return returns(kUnreadableEntry);
             return returns(hex32(kTokenId) + " ");
         },
         unchanged},
        {"ReadTokenId", stocked, [] { return hex32(ReadTokenId(0)); },
         [](std::size_t k, const Journal&) { return failsWith(k == 1 ? 2 : 19); }, unchanged},
        {"ReadTokenFreeSpace", stocked, [] { return std::to_string(ReadTokenFreeSpace(0)); },
         [](std::size_t k, const Journal&) { return failsWith(k == 1 ? 2 : 19); }, unchanged},
        {"ListDirectoryOfTheRoot", stocked, [] { return idList(ListDirectory({}, 0)); },
         communicationFailure, unchanged},
        {"ListDirectoryOfABoard", stocked, [] { return idList(ListDirectory({kBoard}, 0)); },
         communicationFailure, unchanged},
    };
}

std::vector<Operation> fileOperations() {
    const Bytes newRecord = record(3);
    return {
        {"MakeDirectory", stocked, [] { return std::to_string(MakeDirectory({kNewBoard}, 0)); },
         communicationFailure,
         [](const TokenState& before, const TokenState& after, bool completed) {
             // An absent board is allowed only while interrupted; a present one must equal a fresh
             // empty directory with level-3 rules.
             return onlyPathChanged(before, after, {kNewBoard}, [&](const Node* now) {
                 if (now == nullptr) {
                     return std::string(completed ? "the operation returned but there is no "
                                                    "directory"
                                                  : "");
                 }
                 const Node empty = Node::makeDirectory(kNewBoard, kDirectoryRules);
                 return std::string(*now == empty ? "" : "not an empty board directory");
             });
         }},
        {"ReadDataFile", stocked,
         [] {
             Bytes buffer(kReadCapacity);
             const std::size_t read =
                 ReadDataFile({kBoard, kSensor}, buffer.data(), buffer.size(), 0);
             // Trimmed to the count returned, so the comparison sees only the bytes read.
             buffer.resize(read);
             return std::to_string(read) + (buffer == record(1) ? " bytes, the sensor's record"
                                                                : " bytes, not the sensor's");
         },
         communicationFailure, unchanged},
        {"WriteDataFileReplacingASensor", stocked,
         [newRecord] {
             return std::to_string(
                 WriteDataFile({kBoard, kSensor}, newRecord.data(), newRecord.size(), 0));
         },
         communicationFailure, replacedBy({kBoard, kSensor}, newRecord, kRecordPieces)},
        {"WriteDataFileOfANewSensor", stocked,
         [newRecord] {
             return std::to_string(
                 WriteDataFile({kBoard, kNewSensor}, newRecord.data(), newRecord.size(), 0));
         },
         communicationFailure, replacedBy({kBoard, kNewSensor}, newRecord, kRecordPieces)},
        {"DeleteTokenFileOfASensor", stocked,
         [] {
             return std::to_string(DeleteTokenFile({kBoard, kOtherSensor}, 0));
         },
         communicationFailure, deleted({kBoard, kOtherSensor})},
        {"DeleteTokenFileOfAnEmptyBoard", stocked,
         [] { return std::to_string(DeleteTokenFile({kEmptyBoard}, 0)); }, communicationFailure,
         deleted({kEmptyBoard})},
    };
}

std::vector<Operation> formatOperations() {
    // Inside the formatting procedure, from its first command to its last checked one, a
    // failed exchange is a failed format (code 15); everywhere else it is code 2.
    const auto cutAt = [](std::size_t k, const Journal& clean) {
        // For example, if the clean run's headers run open, login, "80 7A 00 00", two commands,
        // "80 7B 00 00", close, then k from 3 to 6 gives 15 and the rest 2; if either header is
        // missing, find returns end and every k gives 2.
        const auto headers = admintest::headers(clean);
        const auto start = std::find(headers.begin(), headers.end(), "80 7A 00 00");
        const auto end = std::find(headers.begin(), headers.end(), "80 7B 00 00");
        const auto at = headers.begin() + static_cast<long>(k - 1);
        return failsWith(start <= at && at <= end ? 15 : 2);
    };
    const auto stages = [](const TokenState& before, const TokenState& after, bool completed) {
        // formatStage names the state; a returned format must leave "ready", "unrecognised" is
        // never allowed, and any other stage passes mid-way.
        const std::string stage = formatStage(before, after);
        if (completed && stage != "ready") return "the format returned but left: " + stage;
        if (stage == "unrecognised") return std::string("a state no format step leaves");
        return std::string();
    };
    const auto factory = [] { return TokenState::factory(kTokenId); };
    // A half formatted token is formatted again from the main window.
    const auto formatAgain = [] { return std::to_string(FormatTokenWithStoredPin(0)); };
    return {
        {"FormatWithTheStoredPinOnAReadyToken", stocked, formatAgain, cutAt, stages, formatAgain},
        {"FormatWithTheStoredPinOnAFactoryToken", factory, formatAgain, cutAt, stages, formatAgain},
        {"FormatWithATypedPinOnAFactoryToken", factory,
         [] {
             // Typed as the factory administrator PIN, which is what the factory state starts
             // with.
             const std::string pin = emulator::kFactoryAdminPin;
             return std::to_string(FormatToken(pin.data(), pin.size(), 0));
         },
         cutAt, stages, formatAgain},
    };
}

std::vector<Operation> nameOperations() {
    const std::string written = cp1251(kNewName);
    // The pieces are the file's boundaries: after the four fixed bytes, after the length byte, and
    // the whole file; the nine-byte CP1251 name gives 14.
    const std::vector<std::size_t> namePieces = {0, 4, 5, written.size() + 5};
    return {
        // The name read itself swallows its failures: the name comes back empty.
        {"ReadTokenName", stocked, [] { return "'" + ReadTokenName(0) + "'"; },
         [](std::size_t k, const Journal&) { return k <= 2 ? failsWith(2) : returns("''"); },
         unchanged},
        {"WriteTokenName", stocked,
         [] {
             // WriteTokenName returns nothing, so reaching the fixed text "written" is the success
             // result.
             WriteTokenName(kNewName, 0);
             return std::string("written");
         },
         communicationFailure,
         replacedBy(admintest::nameFilePath(), nameFile(written), namePieces)},
    };
}

}  // namespace sweep
