/*
 * Turns the difference list from CompareImages into sets and lists that the report queries cell by
 * cell. CompareForReport files each difference by its kind and by the side that holds it. The
 * member functions answer whether a word or a file of a given board and sensor differs, and look
 * up the other side's sensor through the stored pointer. That pointer means the other image must
 * outlive the comparison.
 */
#include "app/companion/report_comparison.h"

#include "app/companion/image_diff.h"

bool ReportComparison::differs(FileId board, SensorId sensor, int word) const {
    return differingWords.count({board, sensor, word}) != 0;
}

bool ReportComparison::fileDiffers(FileId board, SensorId sensor) const {
    return differingFiles.count({board, sensor}) != 0;
}

const SensorImage* ReportComparison::otherSensor(FileId board, SensorId sensor) const {
    // Any of three misses gives nullptr: no other image, no such board on it, or no such sensor on
    // that board.
    const BoardImage* otherBoard = other != nullptr ? other->findBoard(board) : nullptr;
    return otherBoard != nullptr ? FindSensor(*otherBoard, sensor) : nullptr;
}

const SensorRecord* ReportComparison::otherRecord(FileId board, SensorId sensor) const {
    const SensorImage* found = otherSensor(board, sensor);
    return found != nullptr ? &found->record : nullptr;
}

ReportComparison CompareForReport(const TokenImage& subject, const TokenImage& other) {
    ReportComparison comparison;
    comparison.other = &other;
    for (const ImageDifference& difference : CompareImages(subject, other)) {
        // 'a' marks the first image passed, the subject; any other value counts as held only by
        // the other side.
        const bool here = difference.onlyIn == 'a';
        switch (difference.kind) {
            case ImageDifference::Kind::Name:
                comparison.nameDiffers = true;
                break;
            case ImageDifference::Kind::Board:
                (here ? comparison.boardsOnlyHere : comparison.boardsOnlyThere)
                    .push_back(difference.board);
                break;
            case ImageDifference::Kind::Sensor:
                (here ? comparison.sensorsOnlyHere : comparison.sensorsOnlyThere)
                    .emplace_back(difference.board, difference.sensor);
                break;
            case ImageDifference::Kind::Word:
                comparison.differingWords.insert(
                    {difference.board, difference.sensor, difference.word});
                break;
            // Size and tail differences share one set entry per sensor, so a sensor that differs
            // in both is counted once.
            case ImageDifference::Kind::Size:
            case ImageDifference::Kind::Tail:
                comparison.differingFiles.insert({difference.board, difference.sensor});
                break;
        }
    }
    return comparison;
}
