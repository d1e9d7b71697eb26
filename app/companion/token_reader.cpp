#include "app/companion/token_reader.h"

#include <algorithm>
#include <string>

#include "app/companion/store_call.h"
#include "store/administration.h"

std::vector<FileId> ListBoards(const TokenRef& token) {
    std::vector<FileId> entries = StoreCall(token.place(), "cannot list the boards", [&token] {
        return ListDirectory(FilePath{}, token.number());
    });
    std::erase_if(entries, [](FileId id) { return !IsBoardEntry(id); });
    return entries;
}

std::vector<SensorId> ListSensors(const TokenRef& token, FileId board) {
    return StoreCall(token.place(board), "cannot list the board's sensors",
                     [&token, board] { return ListDirectory(FilePath{board}, token.number()); });
}

std::vector<std::uint8_t> ReadSensorFile(const TokenRef& token, FileId board, SensorId sensor) {
    std::vector<std::uint8_t> bytes(SensorRecord::kByteCount + 1);
    const std::size_t count =
        StoreCall(token.place(board, sensor), "cannot read the sensor file", [&] {
            return ReadDataFile(FilePath{board, sensor}, bytes.data(), bytes.size(),
                                token.number());
        });
    bytes.resize(count);
    return bytes;
}

SensorRecord RecordOfFile(const std::vector<std::uint8_t>& bytes) {
    SensorRecord::Bytes recordBytes{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), recordBytes.size()), recordBytes.begin());
    return SensorRecord(recordBytes);
}

bool FileHoldsRecord(const std::vector<std::uint8_t>& bytes, const SensorRecord& record) {
    return std::equal(bytes.begin(), bytes.end(), record.bytes().begin(), record.bytes().end());
}

TokenImage ReadTokenImage(TokenRef& token, ProgressLine& progress) {
    TokenImage image;
    image.tokenId = token.id();
    image.name = token.onToken([&token] {
        return StoreCall(token.place(), "cannot read the token's name",
                         [&token] { return ReadTokenName(token.number()); });
    });
    const std::vector<FileId> boards = token.onToken([&token] { return ListBoards(token); });
    std::size_t total = 0;
    for (FileId board : boards) {
        BoardImage boardImage{board, {}};
        for (SensorId sensor : token.onToken([&] { return ListSensors(token, board); })) {
            boardImage.sensors.push_back({sensor, {}});
        }
        total += boardImage.sensors.size();
        image.boards.push_back(std::move(boardImage));
    }
    // One board's files are one step: read again as a whole when the numbers moved meanwhile.
    std::size_t done = 0;
    for (BoardImage& board : image.boards) {
        done = token.onToken([&] {
            std::size_t read = done;
            for (SensorImage& sensor : board.sensors) {
                progress.show("reading sensor " + std::to_string(++read) + " of " +
                              std::to_string(total));
                sensor.record = RecordOfFile(ReadSensorFile(token, board.number, sensor.id));
            }
            return read;
        });
    }
    return image;
}
