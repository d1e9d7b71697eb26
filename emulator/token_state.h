#pragma once

// Everything a token keeps across power cycles: ID, capacity, file system, PIN objects with
// their values and retry counters.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "emulator/access_rules.h"
#include "emulator/file_tree.h"
#include "emulator/types.h"

namespace emulator {

inline constexpr std::uint8_t kAdminPin = 1;
inline constexpr std::uint8_t kUserPin = 2;
inline constexpr std::uint8_t kMaxPinTries = 10;

inline constexpr char kFactoryUserPin[] = "24681357";
inline constexpr char kFactoryAdminPin[] = "97531864";
inline constexpr char kProgramUserPin[] = "Vosqadrm";
inline constexpr char kProgramAdminPin[] = "gHWtaspoKMr";

inline constexpr std::uint16_t kSensorRecordSize = 340;

// The contents of a name file: "TN", the version, the name's length and its bytes
// (Windows-1251, no terminator).
Bytes nameFileContents(const std::string& name, std::uint8_t major = 1, std::uint8_t minor = 0);

struct PinObject {
    std::uint8_t number = 0;
    std::uint8_t pinClass = 1;
    std::array<std::uint8_t, 3> options{};  // option1, option2, option3 as created
    Bytes value;
    Rules rules;
    std::uint8_t maxTries = kMaxPinTries;
    std::uint8_t triesLeft = kMaxPinTries;

    bool blocked() const { return triesLeft == 0; }
    std::uint32_t cost() const;
    bool operator==(const PinObject&) const = default;
};

class TokenState {
  public:
    // Never formatted: no file system, only an administrator PIN (ref 1) with the factory value.
    static TokenState blank(std::uint32_t id);
    // The layout the formatting procedure builds, with the factory PINs.
    static TokenState factory(std::uint32_t id);
    // Formatted by this program: factory layout with the program's passwords as PINs, an
    // optional name file (name bytes are Windows-1251, at most 255, empty = no name file),
    // boards (directories in the root) with their sensor files. Throws std::invalid_argument
    // for a name that is too long or a board number that clashes with the system directory.
    static TokenState ready(
        std::uint32_t id, const std::string& name = {},
        const std::map<std::uint16_t, std::map<std::uint16_t, Bytes>>& boards = {});
    // Throws std::runtime_error naming the file and the problem.
    static TokenState load(const std::string& file);
    // Atomic: writes a temporary file beside `file` and renames it. Throws std::runtime_error.
    void save(const std::string& file) const;

    std::uint32_t id = 0;
    std::uint32_t capacity = 32768;  // bytes; settable before the token is used
    std::optional<Node> root;        // no value: no file system
    std::map<std::uint8_t, PinObject> pins;

    std::uint32_t usedMemory() const;
    std::uint32_t freeMemory() const;  // capacity - used, 0 when over-full

    bool operator==(const TokenState&) const = default;
};

// Adds a stand-in moisture-meter table, a data file FFFE in the root that the device's own tools
// would put there. Throws std::invalid_argument when the token has no file system or already
// holds that file.
void addMoistureMeterTable(TokenState& state);

// The PIN object the formatting procedure creates (number 1 or 2) with the given value.
PinObject makeSystemPin(std::uint8_t number, const std::string& value);

}  // namespace emulator
