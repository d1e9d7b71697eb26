/*
 * Helpers for the file-operation tests. They cut a captured run's output down to the operation's
 * own lines, check that no known PIN text leaked, render the token's journal as short hex
 * commands, and build token states holding board directories and sensor files with fixed access
 * rules.
 */
#include "tests/store/files_fixture.h"

#include <set>
#include <sstream>

namespace filestest {

Lines operationLines(const Lines& out) {
    // The session's fixed lines are dropped by exact match and connection lines by prefix; all
    // other lines keep their order.
    static const std::set<std::string> sessionLines = {"Establish resource-manger context",
                                                       "Snapshot tokens in the system",
                                                       "Locking token",
                                                       "Trying to lock token in 3 seconds...",
                                                       "Token locked",
                                                       "Logging out",
                                                       "Logging in to token as ZurAZ",
                                                       "Logged in"};
    Lines own;
    for (const auto& line : out) {
        // rfind with position 0 is a starts-with test.
        if (sessionLines.count(line) || line.rfind("Connect to the token in '", 0) == 0) continue;
        own.push_back(line);
    }
    return own;
}

void expectNoPins(const std::string& text) {
    // All four known PIN strings are searched, and the failure message leaves the PIN itself out.
    for (const char* pin : {emulator::kProgramUserPin, emulator::kProgramAdminPin,
                            emulator::kFactoryUserPin, emulator::kFactoryAdminPin}) {
        EXPECT_EQ(text.find(pin), std::string::npos) << "a PIN appears in the output";
    }
}

std::string errorLine(const std::string& message) {
    return "ERROR: " + message;
}

Lines fileCommands(const std::vector<emulator::JournalEntry>& journal) {
    constexpr std::size_t kShown = 9;
    Lines commands;
    for (const auto& entry : journal) {
        const auto& c = entry.command;
        // Commands shorter than 2 bytes are always kept; those whose second byte is 0x20 or 0x40
        // are left out.
        if (c.size() >= 2 && (c[1] == 0x20 || c[1] == 0x40)) continue;
        // Example: a 7-byte command is shown whole, while a 12-byte command shows its first 9
        // bytes followed by " ...".
        if (c.size() <= kShown) {
            commands.push_back(hex(c));
        } else {
            commands.push_back(hex(emulator::Bytes(c.begin(), c.begin() + kShown)) + " ...");
        }
    }
    return commands;
}

emulator::Bytes record(std::uint8_t seed) {
    emulator::Bytes bytes(emulator::kSensorRecordSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The value wraps modulo 256. Seed 1 gives 1, 8, 15, and so on, reaching 253 at i = 36 and
        // 4 at i = 37. Neighbours always differ by 7, and two different seeds differ at every
        // position.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return bytes;
}

emulator::TokenState tokenWith(std::vector<emulator::Node> rootEntries) {
    emulator::TokenState state = emulator::TokenState::ready(0x0A0B0C0D);
    // The extra entries are appended after the ready layout's own root children, so a root listing
    // shows them after those.
    for (auto& entry : rootEntries) state.root->children.push_back(std::move(entry));
    return state;
}

emulator::Node board(FileId id, std::vector<emulator::Node> entries) {
    emulator::Node node = emulator::Node::makeDirectory(id, boardRules());
    node.children = std::move(entries);
    return node;
}

emulator::Node sensor(FileId id, emulator::Bytes contents) {
    return emulator::Node::makeDataFile(id, sensorRules(), std::move(contents));
}

emulator::Rules boardRules() {
    return emulator::Rules::pinProtected(0x43, emulator::kUserPin);
}

emulator::Rules sensorRules() {
    return emulator::Rules::pinProtected(0x42, emulator::kUserPin);
}

}  // namespace filestest
