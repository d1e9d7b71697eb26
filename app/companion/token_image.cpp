/*
 * Converts between a sensor file's bytes and a split form: a fixed-length record, the file's real
 * size and any bytes beyond the record. It also turns a whole-token read into an image that can be
 * searched by board number and sensor ID. fileBytes puts back together what fromFile took apart.
 */
#include "app/companion/token_image.h"

#include <algorithm>

SensorImage SensorImage::fromFile(SensorId id, const std::vector<std::uint8_t>& bytes) {
    SensorImage image;
    image.id = id;
    image.size = static_cast<std::uint16_t>(bytes.size());
    SensorRecord::Bytes recordBytes{};
    // With a 340-byte record, a 300-byte file fills bytes 0-299, leaves the rest zero and has an
    // empty tail; a 400-byte file fills the whole record and puts 60 bytes in the tail.
    const std::size_t inRecord = std::min(bytes.size(), recordBytes.size());
    std::copy_n(bytes.begin(), inRecord, recordBytes.begin());
    image.record = SensorRecord(recordBytes);
    image.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(inRecord), bytes.end());
    return image;
}

std::vector<std::uint8_t> SensorImage::fileBytes() const {
    const SensorRecord::Bytes& bytes = record.bytes();
    // Only the first size bytes of the record are taken, so the zero padding of a short file is
    // not carried into the file bytes.
    std::vector<std::uint8_t> file(bytes.begin(),
                                   bytes.begin() + std::min<std::size_t>(size, bytes.size()));
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

std::size_t TokenImage::sensorCount() const {
    std::size_t count = 0;
    for (const BoardImage& board : boards) count += board.sensors.size();
    return count;
}

// Linear search; when two boards have the same number, the first one listed is returned.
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

TokenImage ImageOfToken(const WholeToken& token) {
    TokenImage image;
    image.tokenId = token.id;
    image.name = token.name;
    image.freeMemory = token.freeMemory;
    image.moistureTables = token.moistureTables;
    image.otherRootEntries = token.otherRootEntries;
    for (const TokenBoard& board : token.boards) {
        BoardImage boardImage{board.number, {}};
        for (const TokenFile& file : board.files) {
            boardImage.sensors.push_back(SensorImage::fromFile(file.id, file.bytes));
        }
        image.boards.push_back(std::move(boardImage));
    }
    return image;
}
