/*
 * Reads what the tests check out of an emulator TokenState tree. Boards are top-level directories,
 * sensors are the entries of a board directory, and the token name sits at a fixed path under the
 * system directory. sensorRecord builds the bytes a sensor file is expected to hold. waitForState
 * reloads a state file until a predicate holds, because the token server writes it on its own
 * schedule.
 */
#include "tests/e2e/token_contents.h"

#include <cstring>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

constexpr std::uint16_t kSystemDirectory = 0x0000;
constexpr std::uint16_t kNameFile = 0x1000;
constexpr std::uint16_t kFirstMoistureTable = 0xFFFE;

// Writes little-endian, for example 1200 (0x4B0) as B0 04 00 00. The caller keeps offset + 4
// within the record.
void putLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint16_t> boardsOf(const TokenState& state) {
    std::vector<std::uint16_t> boards;
    // A state without a root yields an empty list, like a token with no boards.
    if (!state.root) return boards;
    for (const emulator::Node& node : state.root->children) {
        // Only directories count; id 0 and ids from 0xFFFE up are left out.
        if (node.directory && node.id != kSystemDirectory && node.id < kFirstMoistureTable) {
            boards.push_back(node.id);
        }
    }
    return boards;
}

std::vector<std::uint16_t> sensorsOf(const TokenState& state, std::uint16_t board) {
    std::vector<std::uint16_t> sensors;
    const emulator::Node* directory = state.root ? state.root->child(board) : nullptr;
    if (directory == nullptr) return sensors;
    // Every child is listed, whether it is a file or a directory.
    for (const emulator::Node& node : directory->children) sensors.push_back(node.id);
    return sensors;
}

std::optional<Bytes> sensorFile(const TokenState& state, std::uint16_t board,
                                std::uint16_t sensor) {
    if (!state.root) return std::nullopt;
    const emulator::Node* file = emulator::findNode(*state.root, {board, sensor});
    // A directory at the sensor's path counts as missing.
    if (file == nullptr || file->directory) return std::nullopt;
    return file->data;
}

std::optional<Bytes> nameFile(const TokenState& state) {
    if (!state.root) return std::nullopt;
    const emulator::Node* file =
        emulator::findNode(*state.root, {kSystemDirectory, kSystemDirectory, kNameFile});
    if (file == nullptr) return std::nullopt;
    return file->data;
}

std::string pinValue(const TokenState& state, std::uint8_t pin) {
    const auto found = state.pins.find(pin);
    // A missing PIN gives an empty string, the same as an empty value.
    if (found == state.pins.end()) return {};
    return std::string(found->second.value.begin(), found->second.value.end());
}

// Each word takes 4 bytes at offset 4 × number, and unset words stay zero. For example, {20, 42}
// puts 2A 00 00 00 at offset 80, and {46, 2.5} puts the float bits 0x40200000 as 00 00 20 40 at
// offset 184. When a number is repeated, the last value wins.
Bytes sensorRecord(const std::vector<Word>& words) {
    Bytes record(emulator::kSensorRecordSize, 0);
    for (const Word& word : words) {
        std::uint32_t bits = 0;
        if (word.number >= 29 && word.number <= 59) {
            const float value = static_cast<float>(word.value);
            std::memcpy(&bits, &value, sizeof bits);
        } else {
            // Goes through int32 so that negative values keep their two's-complement bits; for
            // example, -1 becomes FF FF FF FF. Fractions are truncated toward zero.
            bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(word.value));
        }
        putLe32(record, 4 * static_cast<std::size_t>(word.number), bits);
    }
    return record;
}

TokenState waitForState(const std::string& file, const std::string& what,
                        const std::function<bool(const TokenState&)>& holds,
                        std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Reloads the file on each pass, and errors from load propagate. The deadline is checked
        // only after a failed check, and each pass waits 20 ms.
        TokenState state = TokenState::load(file);
        if (holds(state)) return state;
        if (std::chrono::steady_clock::now() >= end) {
            throw std::runtime_error("the token never came to hold " + what);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TokenState tokenWithForeignAdminPin(std::uint32_t id, const std::string& adminPin) {
    TokenState state = TokenState::ready(id, "Chuzhoy", {{300, {}}});
    // Only the administrator PIN is changed from what ready() gives, and the token holds the empty
    // board 300.
    state.pins[emulator::kAdminPin].value.assign(adminPin.begin(), adminPin.end());
    return state;
}

}  // namespace e2e
