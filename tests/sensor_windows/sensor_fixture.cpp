/*
 * Converts between SensorRecord and the emulator's byte vectors, builds pattern records and ready
 * tokens for the tests, and picks out of a token journal the commands that change files.
 * commandsWith keeps each command whose second byte is one of the given instructions and skips
 * commands shorter than two bytes. fileChanges applies it with the create, delete and
 * update-binary instructions.
 */
#include "tests/sensor_windows/sensor_fixture.h"

#include <algorithm>

namespace windowtest {

namespace {

constexpr std::uint8_t kCreateFile = 0xE0;
constexpr std::uint8_t kDeleteFile = 0xE4;
constexpr std::uint8_t kUpdateBinary = 0xD6;

std::vector<emulator::Bytes> commandsWith(const std::vector<emulator::JournalEntry>& journal,
                                          std::initializer_list<std::uint8_t> instructions) {
    std::vector<emulator::Bytes> found;
    for (const auto& entry : journal) {
        const auto& command = entry.command;
        if (command.size() < 2) continue;
        if (std::find(instructions.begin(), instructions.end(), command[1]) != instructions.end()) {
            found.push_back(command);
        }
    }
    return found;
}

}  // namespace

emulator::Bytes bytesOf(const SensorRecord& record) {
    return emulator::Bytes(record.bytes().begin(), record.bytes().end());
}

SensorRecord recordOf(const emulator::Bytes& bytes) {
    SensorRecord::Bytes raw{};
    // Copies at most one record's bytes; shorter input leaves the remaining bytes zero.
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    return SensorRecord(raw);
}

SensorRecord patternRecord(std::uint32_t seed) {
    SensorRecord record;
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        // Neighbouring words differ by 7919 and the seed shifts them all; the arithmetic wraps
        // modulo 2^32.
        record.setWordBits(word, seed * 0x01000193u + static_cast<std::uint32_t>(word) * 7919u);
    }
    return record;
}

emulator::TokenState boardToken(const Boards& boards, std::uint32_t id) {
    // The token always carries kTokenName; only its id and boards vary.
    return emulator::TokenState::ready(id, kTokenName, boards);
}

std::vector<emulator::Bytes> fileChanges(const std::vector<emulator::JournalEntry>& journal) {
    return commandsWith(journal, {kCreateFile, kDeleteFile, kUpdateBinary});
}

}  // namespace windowtest
