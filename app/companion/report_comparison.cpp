#include "app/companion/report_comparison.h"

#include "app/companion/image_diff.h"

bool ReportComparison::differs(FileId board, SensorId sensor, int word) const {
    return differingWords.count({board, sensor, word}) != 0;
}

const SensorRecord* ReportComparison::otherRecord(FileId board, SensorId sensor) const {
    const BoardImage* otherBoard = other != nullptr ? other->findBoard(board) : nullptr;
    const SensorImage* otherSensor =
        otherBoard != nullptr ? FindSensor(*otherBoard, sensor) : nullptr;
    return otherSensor != nullptr ? &otherSensor->record : nullptr;
}

ReportComparison CompareForReport(const TokenImage& subject, const TokenImage& other) {
    ReportComparison comparison;
    comparison.other = &other;
    for (const ImageDifference& difference : CompareImages(subject, other)) {
        using Kind = ImageDifference::Kind;
        const bool here = difference.onlyIn == 'a';
        if (difference.kind == Kind::Name) {
            comparison.nameDiffers = true;
        } else if (difference.kind == Kind::Board) {
            (here ? comparison.boardsOnlyHere : comparison.boardsOnlyThere)
                .push_back(difference.board);
        } else if (difference.kind == Kind::Sensor) {
            (here ? comparison.sensorsOnlyHere : comparison.sensorsOnlyThere)
                .emplace_back(difference.board, difference.sensor);
        } else if (difference.kind == Kind::Word) {
            comparison.differingWords.insert(
                {difference.board, difference.sensor, difference.word});
        }
    }
    return comparison;
}
