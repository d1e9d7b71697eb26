/*
 * Builds the token states that tests start from, and measures how much of the token's capacity
 * they occupy. blank, factory and ready give successive stages. blank has no file system and one
 * PIN. factory has the system directory tree and both factory PINs. ready is that layout with the
 * program's PIN values, an optional name file and board directories holding sensor files.
 * addMoistureMeterTable extends an existing tree, and usedMemory adds the tree's cost to every PIN
 * object's cost.
 */
#include "emulator/token_state.h"

#include <stdexcept>

#include "emulator/apdu.h"

namespace emulator {

namespace {

constexpr std::uint16_t kSystemDirectory = 0x0000;
constexpr std::uint16_t kNameFileId = 0x1000;
constexpr std::uint16_t kMoistureMeterTableId = 0xFFFE;
constexpr std::uint8_t kLevel1Mask = 0x42;  // protection level 1: rules 1 and 6
constexpr std::uint8_t kLevel3Mask = 0x43;  // protection level 3: rules 0, 1 and 6

Bytes toBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The resulting shape: the root holds directory 0000, which holds another 0000 (with children 0001
// and 0002) and a 0001. Every directory shares the system rules.
Node systemTree() {
    const Rules rules = Rules::systemDirectory();
    Node inner = Node::makeDirectory(kSystemDirectory, rules);
    inner.children.push_back(Node::makeDirectory(0x0001, rules));
    inner.children.push_back(Node::makeDirectory(0x0002, rules));
    Node system = Node::makeDirectory(kSystemDirectory, rules);
    system.children.push_back(std::move(inner));
    system.children.push_back(Node::makeDirectory(0x0001, rules));
    Node root = Node::makeDirectory(kRootId, rules);
    root.children.push_back(std::move(system));
    return root;
}

}  // namespace

// Prepends a five-byte header: two fixed bytes, major, minor and the name length. The length is a
// single byte, which is why ready refuses names over 255 bytes. A 3-byte name yields 8 bytes.
Bytes nameFileContents(const std::string& name, std::uint8_t major, std::uint8_t minor) {
    Bytes content(name.begin(), name.end());
    content.insert(content.begin(),
                   {0x54, 0x4E, major, minor, static_cast<std::uint8_t>(name.size())});
    return content;
}

std::uint32_t PinObject::cost() const {
    // A fixed overhead plus the value bytes, so an 8-byte value costs kPinObjectCost + 8.
    return kPinObjectCost + static_cast<std::uint32_t>(value.size());
}

PinObject makeSystemPin(std::uint8_t number, const std::string& value) {
    PinObject pin;
    pin.number = number;
    pin.pinClass = 1;
    pin.options = {number, 1, 0xFF};
    pin.value = toBytes(value);
    pin.rules = Rules::pinObject();
    return pin;
}

TokenState TokenState::blank(std::uint32_t id) {
    TokenState state;
    state.id = id;
    state.pins[kAdminPin] = makeSystemPin(kAdminPin, kFactoryAdminPin);
    return state;
}

TokenState TokenState::factory(std::uint32_t id) {
    TokenState state;
    state.id = id;
    state.root = systemTree();
    state.pins[kUserPin] = makeSystemPin(kUserPin, kFactoryUserPin);
    state.pins[kAdminPin] = makeSystemPin(kAdminPin, kFactoryAdminPin);
    return state;
}

TokenState TokenState::ready(
    std::uint32_t id, const std::string& name,
    const std::map<std::uint16_t, std::map<std::uint16_t, Bytes>>& boards) {
    if (name.size() > 255) throw std::invalid_argument("token name longer than 255 bytes");
    // Boards become directories beside 0000 in the root. Board numbers 0000 and kRootId would
    // repeat a system id, so both are refused before any state is built.
    if (boards.count(kSystemDirectory) || boards.count(kRootId)) {
        throw std::invalid_argument("board number clashes with a system directory");
    }
    TokenState state = factory(id);
    // The factory PIN objects are kept and only their values are replaced, so number, class,
    // options, rules and retry counters stay as makeSystemPin set them.
    state.pins[kUserPin].value = toBytes(kProgramUserPin);
    state.pins[kAdminPin].value = toBytes(kProgramAdminPin);
    if (!name.empty()) {
        // {0000, 0000} is the inner system directory that systemTree always creates, so the
        // pointer is used without a null check.
        Node* names = findNode(*state.root, {kSystemDirectory, kSystemDirectory});
        names->children.push_back(Node::makeDataFile(
            kNameFileId, Rules::pinProtected(kLevel1Mask, kUserPin), nameFileContents(name)));
    }
    for (const auto& [board, sensors] : boards) {
        Node dir = Node::makeDirectory(board, Rules::pinProtected(kLevel3Mask, kUserPin));
        for (const auto& [sensor, record] : sensors) {
            // The file description reports a data file's size in 16 bits, so a larger record could
            // not be described.
            if (record.size() > 0xFFFF) throw std::invalid_argument("sensor file too large");
            dir.children.push_back(
                Node::makeDataFile(sensor, Rules::pinProtected(kLevel1Mask, kUserPin), record));
        }
        // std::map iterates in ascending key order, so boards follow the system directory in
        // ascending number.
        state.root->children.push_back(std::move(dir));
    }
    return state;
}

void addMoistureMeterTable(TokenState& state) {
    if (!state.root) throw std::invalid_argument("a moisture-meter table needs a file system");
    // A second table with the same id would make two root children share FFFE.
    if (state.root->child(kMoistureMeterTableId))
        throw std::invalid_argument("the token already holds a moisture-meter table");
    // 32 calibration points: a sensor reading and the moisture in tenths of a percent, each a
    // little-endian 16-bit number. Only the file's presence matters to this program.
    Bytes table;
    for (std::uint16_t point = 0; point < 32; ++point) {
        // For example, point 0 gives reading 1000 and moisture 0, and point 31 gives 5650 and
        // 2·961 + 155 = 2077. In total, 32 points × 4 bytes = 128 bytes.
        appendLe16(table, static_cast<std::uint16_t>(1000 + 150 * point));
        appendLe16(table, static_cast<std::uint16_t>(point * point * 2 + 5 * point));
    }
    state.root->children.push_back(Node::makeDataFile(
        kMoistureMeterTableId, Rules::pinProtected(kLevel1Mask, kUserPin), std::move(table)));
}

std::uint32_t TokenState::usedMemory() const {
    std::uint32_t used = root ? root->cost() : 0;
    for (const auto& [number, pin] : pins) used += pin.cost();
    return used;
}

std::uint32_t TokenState::freeMemory() const {
    const std::uint32_t used = usedMemory();
    // Clamps instead of wrapping: used 33000 against capacity 32768 gives 0.
    return used < capacity ? capacity - used : 0;
}

}  // namespace emulator
