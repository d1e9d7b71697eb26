/*
 * Builds the bench token's starting state and the list of store operations the bench times on
 * token 0. Each run closure calls one store function and throws when its answer differs from what
 * that state implies: the generated sensor records, the ID-and-name entry, or the virtual token's
 * own listing and free memory. Operations that change the token carry a restore closure that
 * undoes the change. Some closures hold a pointer to the virtual token passed in, so that token
 * must outlive the returned list.
 */
#include "bench/store_operations.h"

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "store/administration.h"
#include "store/enumeration.h"
#include "store/files.h"
#include "store/text_codec.h"

namespace {

constexpr std::uint16_t kToken = 0;
constexpr std::uint32_t kTokenId = 0x5A4B0001;
constexpr char kTokenName[] = "Стенд 1";
constexpr FileId kBoard = 0x0101;
constexpr FileId kNewBoard = 0x0102;
constexpr FileId kSensors[] = {0x1001, 0x2000, 0x2001, 0x2002};
constexpr FileId kReadSensor = 0x2000;
constexpr FileId kWrittenSensor = 0x2001;
constexpr FileId kDeletedSensor = 0x2002;
// What the sensor record reader asks for.
constexpr std::size_t kReadCapacity = 0x4FFF;

void expect(bool condition, const std::string& what) {
    if (!condition) throw std::runtime_error(what);
}

emulator::Bytes sensorRecord(FileId sensor) {
    emulator::Bytes record(emulator::kSensorRecordSize);
    for (std::size_t i = 0; i < record.size(); ++i) {
        // Each byte depends on its position and the sensor's ID, so records differ between sensors
        // and a read of the wrong file fails the comparison; byte 1 of sensor 0x2001 is 13 +
        // 0x2001 cut to 8 bits, 0x0E.
        record[i] = static_cast<std::uint8_t>(i * 13 + sensor);
    }
    return record;
}

// An enumeration entry is expected to be the ID as eight upper-case hex digits and a space, then
// the name; kTokenId gives "0x5A4B0001 ".
std::string idPrefix() {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X ", static_cast<unsigned>(kTokenId));
    return text;
}

// Vector comparison is ordered, so ListDirectory must list the board's sensors in kSensors order.
std::vector<FileId> boardListing() {
    return std::vector<FileId>(std::begin(kSensors), std::end(kSensors));
}

}  // namespace

emulator::TokenState benchTokenState() {
    const std::optional<std::string> name = Utf8ToCp1251(kTokenName);
    if (!name) throw std::runtime_error("the bench token's name has no Windows-1251 form");
    std::map<std::uint16_t, emulator::Bytes> sensors;
    for (FileId sensor : kSensors) sensors[sensor] = sensorRecord(sensor);
    return emulator::TokenState::ready(kTokenId, *name, {{kBoard, sensors}});
}

std::vector<BenchOperation> storeOperations(const emulator::VirtualToken& token) {
    const emulator::VirtualToken* bench = &token;
    std::vector<BenchOperation> operations;
    // Every operation is added with tokenListSnapshot false; only the enumeration sets it
    // afterwards through operations.back().
    const auto add = [&operations](std::string name, std::function<void()> run,
                                   std::function<void()> restore = {}) {
        operations.push_back({std::move(name), false, std::move(run), std::move(restore)});
    };

    add("EnumerateTokens (1 token)", [] {
        const std::vector<std::string> entries = EnumerateTokens();
        expect(entries.size() == 1 && entries[0] == idPrefix() + kTokenName,
               "EnumerateTokens: not the one bench token entry");
    });
    operations.back().tokenListSnapshot = true;
    add("ReadTokenId", [] { expect(ReadTokenId(kToken) == kTokenId, "ReadTokenId: wrong ID"); });
    add("ReadTokenFreeSpace", [bench] {
        expect(ReadTokenFreeSpace(kToken) == bench->freeMemory(),
               "ReadTokenFreeSpace: not the token's free memory");
    });
    add("ListDirectory root", [bench] {
        expect(ListDirectory(FilePath{}, kToken) == bench->listing({}),
               "ListDirectory root: not the token's root");
    });
    add("ListDirectory board", [] {
        expect(ListDirectory(FilePath{kBoard}, kToken) == boardListing(),
               "ListDirectory board: not the board's sensors");
    });
    // The restore deletes the new board so the next run can create it again.
    add(
        "MakeDirectory",
        [] { expect(MakeDirectory(FilePath{kNewBoard}, kToken), "MakeDirectory: not created"); },
        [] { DeleteTokenFile(FilePath{kNewBoard}, kToken); });
    add("ReadDataFile 340", [] {
        std::vector<std::uint8_t> buffer(kReadCapacity);
        const std::size_t n =
            ReadDataFile(FilePath{kBoard, kReadSensor}, buffer.data(), buffer.size(), kToken);
        // ReadDataFile returns the byte count, so the buffer is cut to it before the comparison.
        buffer.resize(n);
        expect(buffer == sensorRecord(kReadSensor), "ReadDataFile: not the sensor record");
    });
    // Writes the record the sensor already holds, so the token is left as it was and no restore is
    // needed.
    add("WriteDataFile 340", [] {
        const emulator::Bytes record = sensorRecord(kWrittenSensor);
        expect(
            WriteDataFile(FilePath{kBoard, kWrittenSensor}, record.data(), record.size(), kToken),
            "WriteDataFile: not written");
    });
    add(
        "DeleteTokenFile",
        [] {
            expect(DeleteTokenFile(FilePath{kBoard, kDeletedSensor}, kToken),
                   "DeleteTokenFile: not deleted");
        },
        [] {
            // The restore writes the deleted sensor's generated record back at its path; its
            // result is not checked.
            const emulator::Bytes record = sensorRecord(kDeletedSensor);
            WriteDataFile(FilePath{kBoard, kDeletedSensor}, record.data(), record.size(), kToken);
        });
    add("ReadTokenName", [] {
        expect(ReadTokenName(kToken) == kTokenName, "ReadTokenName: not the bench token's name");
    });
    // Writes the name the token already has; the result is not checked.
    add("WriteTokenName", [] { WriteTokenName(kTokenName, kToken); });
    // No restore: each run after the first formats the token as the previous run left it.
    add("FormatTokenWithStoredPin", [] {
        expect(FormatTokenWithStoredPin(kToken), "FormatTokenWithStoredPin: not formatted");
    });
    return operations;
}
