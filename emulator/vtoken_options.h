#pragma once

// Command line of the vtoken program.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "emulator/types.h"

namespace emulator {

struct CreateCommand {
    std::string kind;  // blank, factory or ready
    std::string file;
    std::uint32_t id = 1;
    std::string name;  // Windows-1251
    std::map<std::uint16_t, std::map<std::uint16_t, Bytes>> boards;
    bool moistureTable = false;
    bool force = false;
};

struct ServedToken {
    std::uint16_t port = 0;
    std::string file;
};

struct ServeCommand {
    std::vector<ServedToken> tokens;
    int delayMs = 0;  // every command is answered this much later
};

using VtokenCommand = std::variant<CreateCommand, ServeCommand>;

// Throws std::invalid_argument with a message for the user when the arguments are wrong.
VtokenCommand parseVtokenArguments(const std::vector<std::string>& args);

extern const char kVtokenUsage[];

}  // namespace emulator
