/*
 * Compares two token images and turns each difference into a line of text or a JSON object.
 * CompareImages first checks the name, then walks a's boards, then the boards only b holds. For a
 * shared board, compareBoards walks a's sensors and then b's extras. compareFiles checks size or
 * tail before compareRecords compares every word by its bits. Each ImageDifference keeps both
 * values as finished text, so DescribeDifference and DifferenceToJson only format what was found.
 */
#include "app/companion/image_diff.h"

#include "app/companion/companion_error.h"
#include "sensors/records/sensor_words.h"

namespace {

// A word's value, exact; floats whose texts agree but whose bits differ (not-a-number
// payloads) show their bits too.
std::pair<std::string, std::string> wordTexts(const SensorRecord& a, const SensorRecord& b,
                                              int word) {
    // Words that are not floats print as their integer values in decimal.
    if (KindOfWord(word) != WordKind::Float) {
        return {std::to_string(a.intWord(word)), std::to_string(b.intWord(word))};
    }
    std::string textA = ExactFloatText(a.floatWord(word));
    std::string textB = ExactFloatText(b.floatWord(word));
    // This runs only for words whose bits already differ, so equal texts would read as no change
    // at all; adding the hex bits of each side keeps the difference visible.
    if (textA == textB) {
        char bits[32];
        std::snprintf(bits, sizeof bits, " (bits %08X)", a.wordBits(word));
        textA += bits;
        std::snprintf(bits, sizeof bits, " (bits %08X)", b.wordBits(word));
        textB += bits;
    }
    return {textA, textB};
}

void compareRecords(FileId board, SensorId sensor, const SensorRecord& a, const SensorRecord& b,
                    std::vector<ImageDifference>& differences) {
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        // Words compare by raw bits, not by value, so any bit change is reported, even between two
        // floats that print alike.
        if (a.wordBits(word) == b.wordBits(word)) continue;
        auto [textA, textB] = wordTexts(a, b, word);
        differences.push_back({ImageDifference::Kind::Word, board, sensor, word, 0,
                               std::move(textA), std::move(textB)});
    }
}

void compareFiles(FileId board, const SensorImage& a, const SensorImage& b,
                  std::vector<ImageDifference>& differences) {
    // A size difference is reported instead of a tail one, and the tail is compared only when the
    // sizes match; the records are compared in both cases.
    if (a.size != b.size) {
        differences.push_back({ImageDifference::Kind::Size, board, a.id, -1, 0,
                               std::to_string(a.size), std::to_string(b.size)});
    } else if (a.tail != b.tail) {
        differences.push_back({ImageDifference::Kind::Tail, board, a.id, -1, 0, {}, {}});
    }
    compareRecords(board, a.id, a.record, b.record, differences);
}

void compareBoards(const BoardImage& a, const BoardImage& b,
                   std::vector<ImageDifference>& differences) {
    for (const SensorImage& sensor : a.sensors) {
        const SensorImage* other = FindSensor(b, sensor.id);
        if (other == nullptr) {
            // 'a' marks a sensor that only a's board holds; both sides share the board number.
            differences.push_back(
                {ImageDifference::Kind::Sensor, a.number, sensor.id, -1, 'a', {}, {}});
        } else {
            compareFiles(a.number, sensor, *other, differences);
        }
    }
    for (const SensorImage& sensor : b.sensors) {
        // Sensors held by both sides were already compared in the first loop, so this loop only
        // adds b's extras and no pair is reported twice.
        if (FindSensor(a, sensor.id) == nullptr) {
            differences.push_back(
                {ImageDifference::Kind::Sensor, a.number, sensor.id, -1, 'b', {}, {}});
        }
    }
}

std::string nameText(const std::string& name, bool none) {
    return none ? "no name" : "\"" + name + "\"";
}

}  // namespace

std::vector<ImageDifference> CompareImages(const TokenImage& a, const TokenImage& b) {
    std::vector<ImageDifference> differences;
    if (a.name != b.name) {
        // Name entries carry board 0 and sensor 0. Together with noNameA and noNameB, value_or("")
        // lets a missing name be told apart from an empty one.
        ImageDifference name{ImageDifference::Kind::Name, 0,  0, -1, 0, a.name.value_or(""),
                             b.name.value_or(""),         {}, {}};
        name.noNameA = !a.name;
        name.noNameB = !b.name;
        differences.push_back(std::move(name));
    }
    for (const BoardImage& board : a.boards) {
        const BoardImage* other = b.findBoard(board.number);
        if (other == nullptr) {
            differences.push_back({ImageDifference::Kind::Board, board.number, 0, -1, 'a', {}, {}});
        } else {
            compareBoards(board, *other, differences);
        }
    }
    for (const BoardImage& board : b.boards) {
        if (a.findBoard(board.number) == nullptr) {
            differences.push_back({ImageDifference::Kind::Board, board.number, 0, -1, 'b', {}, {}});
        }
    }
    return differences;
}

std::string DescribeDifference(const ImageDifference& difference, const std::string& labelA,
                               const std::string& labelB) {
    // Built for every kind but used only by Board and Sensor; any onlyIn other than 'a' picks
    // labelB.
    const std::string onlyIn = "only in " + (difference.onlyIn == 'a' ? labelA : labelB);
    switch (difference.kind) {
        case ImageDifference::Kind::Name:
            return "name: " + nameText(difference.a, difference.noNameA) + " -> " +
                   nameText(difference.b, difference.noNameB);
        case ImageDifference::Kind::Size:
            return DescribePlace({{}, {}, difference.board, difference.sensor}) + ": file size " +
                   difference.a + " -> " + difference.b + " bytes";
        case ImageDifference::Kind::Tail:
            return DescribePlace({{}, {}, difference.board, difference.sensor}) +
                   ": the bytes past the record differ";
        case ImageDifference::Kind::Board:
            return "board " + std::to_string(difference.board) + ": " + onlyIn;
        case ImageDifference::Kind::Sensor:
            return DescribePlace({{}, {}, difference.board, difference.sensor}) + ": " + onlyIn;
        // Word leaves the switch for the code below, which looks up the word's name in the table.
        case ImageDifference::Kind::Word:
            break;
    }
    // at() throws for an index outside kSensorWords; Word entries come from compareRecords, which
    // keeps word within 0 to kWordCount-1.
    const SensorWord& word = kSensorWords.at(static_cast<std::size_t>(difference.word));
    // The word's name is added after its number only when the table has one.
    return DescribePlace({{}, {}, difference.board, difference.sensor}) + ", word " +
           std::to_string(difference.word) +
           (word.name.empty() ? "" : " " + std::string(word.name)) + ": " + difference.a + " -> " +
           difference.b;
}

Json DifferenceToJson(const ImageDifference& difference) {
    Json entry = Json::object();
    switch (difference.kind) {
        case ImageDifference::Kind::Name:
            entry["what"] = "name";
            break;
        case ImageDifference::Kind::Size:
        case ImageDifference::Kind::Tail:
            entry["what"] = difference.kind == ImageDifference::Kind::Size ? "size" : "tail";
            entry["board"] = difference.board;
            entry["sensor"] = SensorIdText(difference.sensor);
            break;
        case ImageDifference::Kind::Board:
            entry["what"] = "board";
            entry["board"] = difference.board;
            break;
        case ImageDifference::Kind::Sensor:
            entry["what"] = "sensor";
            entry["board"] = difference.board;
            entry["sensor"] = SensorIdText(difference.sensor);
            break;
        case ImageDifference::Kind::Word:
            entry["what"] = "parameter";
            entry["board"] = difference.board;
            entry["sensor"] = SensorIdText(difference.sensor);
            entry["word"] = difference.word;
            entry["name"] =
                std::string(kSensorWords.at(static_cast<std::size_t>(difference.word)).name);
            break;
    }
    // Board and Sensor entries get "onlyIn" instead of values. Tail entries get neither, since
    // their texts are empty. A side with no name becomes JSON null.
    if (difference.onlyIn != 0) {
        entry["onlyIn"] = std::string(1, difference.onlyIn);
    } else if (difference.kind != ImageDifference::Kind::Tail) {
        entry["a"] = difference.noNameA ? Json(nullptr) : Json(difference.a);
        entry["b"] = difference.noNameB ? Json(nullptr) : Json(difference.b);
    }
    return entry;
}
