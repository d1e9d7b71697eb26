/*
 * Copies a sensor record between a SensorRecord and the token file named by board and sensor ID,
 * in the token in the given slot. Every exception from the file layer becomes a false result.
 */
#include "sensors/records/sensor_transfer.h"

#include <algorithm>
#include <vector>

#include "store/files.h"

namespace {

// The reader asks for up to this many bytes whatever the file's size.
constexpr std::size_t kReadCapacity = 0x4FFF;

FilePath SensorFilePath(std::uint16_t board, SensorId id) {
    return FilePath{board, id};
}

}  // namespace

bool ReadSensorRecord(std::uint16_t slot, std::uint16_t board, SensorId id,
                      SensorRecord& destination) {
    try {
        // The buffer starts zeroed, so bytes past the end of a shorter file stay zero in the
        // record.
        std::vector<std::uint8_t> buffer(kReadCapacity, 0);
        ReadDataFile(SensorFilePath(board, id), buffer.data(), buffer.size(), slot);
        SensorRecord::Bytes bytes{};
        // Only the first 340 bytes are kept; kReadCapacity is larger, so copy_n stays inside the
        // buffer.
        std::copy_n(buffer.begin(), bytes.size(), bytes.begin());
        // Assigned only after ReadDataFile returned, so a throwing read leaves destination as it
        // was.
        destination = SensorRecord(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteSensorRecord(std::uint16_t slot, std::uint16_t board, SensorId id,
                       const SensorRecord& source) {
    try {
        return WriteDataFile(SensorFilePath(board, id), source.bytes().data(),
                             source.bytes().size(), slot);
    } catch (...) {
        return false;
    }
}
