#pragma once

// What the main window makes of the FileIds at a token's top level.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct BoardListing {
    QStringList entries;          // board entries, in the token's order
    bool moistureTables = false;  // a moisture-meter table (0xFFFE or 0xFFFF) is present
};

// Board entries are the decimal FileIds of everything but 0x0000, the root 0x3F00, 0x3FFF and
// the moisture-meter tables.
BoardListing classifyTopLevel(const std::vector<std::uint16_t>& fileIds);

// The board number of a board entry; nothing for text that is not one.
std::optional<std::uint16_t> boardNumberOf(const QString& entry);

// Whether the buttons that need a selected board (open and delete) may be enabled.
inline bool boardButtonsAllowed(int slot, int selectedBoardRow) {
    return slot != -1 && selectedBoardRow != -1;
}
