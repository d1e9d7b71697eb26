#include "app/companion/token_image.h"

std::size_t TokenImage::sensorCount() const {
    std::size_t count = 0;
    for (const BoardImage& board : boards) count += board.sensors.size();
    return count;
}

const BoardImage* TokenImage::findBoard(FileId number) const {
    for (const BoardImage& board : boards) {
        if (board.number == number) return &board;
    }
    return nullptr;
}

const SensorImage* FindSensor(const BoardImage& board, SensorId id) {
    for (const SensorImage& sensor : board.sensors) {
        if (sensor.id == id) return &sensor;
    }
    return nullptr;
}

bool IsBoardEntry(FileId id) {
    return id != 0x0000 && id != FilePath::kRootId && id != 0x3FFF && id < 0xFFFE;
}
