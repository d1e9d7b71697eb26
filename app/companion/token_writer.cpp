/*
 * Makes single token changes through the store, each wrapped in StoreCall so that a failure names
 * the board or sensor and the action. The write functions confirm their result by reading it back.
 */
#include "app/companion/token_writer.h"

#include "app/companion/store_call.h"
#include "app/companion/token_reader.h"
#include "store/administration.h"
#include "store/failures.h"

bool WriteAndReadBack(const TokenRef& token, FileId board, const SensorImage& sensor) {
    const SensorRecord::Bytes& bytes = sensor.record.bytes();
    StoreCall(token.place(board, sensor.id), "cannot write the sensor file", [&] {
        return WriteDataFile(FilePath{board, sensor.id}, bytes.data(), bytes.size(),
                             token.number());
    });
    return FileHoldsRecord(ReadSensorFile(token, board, sensor.id), sensor.record);
}

void MakeBoard(const TokenRef& token, FileId board) {
    StoreCall(token.place(board), "cannot create the board",
              [&] { return MakeDirectory(FilePath{board}, token.number()); });
}

void DeleteEntry(const TokenRef& token, FileId board, std::optional<SensorId> sensor) {
    // Without a sensor, the path is the board itself.
    const FilePath path = sensor ? FilePath{board, *sensor} : FilePath{board};
    const TokenPlace place = token.place(board, sensor);
    StoreCall(place, sensor ? "cannot delete the sensor file" : "cannot delete the board", [&] {
        try {
            // A missing file is swallowed so that a restore run again after a failure can repeat
            // deletions already done; every other failure is rethrown to StoreCall.
            DeleteTokenFile(path, token.number());
        } catch (const rtError& e) {
            // Nothing at the path: already deleted.
            if (e.code != failure::kDataFileNotFound.code) throw;
        }
    });
}

bool WriteNameAndReadBack(const TokenRef& token, const std::string& name) {
    StoreCall(token.place(), "cannot write the token's name",
              [&] { WriteTokenName(name, token.number()); });
    // True only when the name read back equals the written name byte for byte.
    return StoreCall(token.place(), "cannot read the token's name",
                     [&] { return ReadTokenName(token.number()); }) == name;
}
