/*
 * Sorts a token's top-level file IDs into board entries, written as decimal numbers, plus a flag
 * for the moisture tables, and turns an entry's text back into a board number.
 */
#include "ui/board_entries.h"

namespace {

constexpr std::uint16_t kUnusedId = 0x0000;
constexpr std::uint16_t kRootId = 0x3F00;
constexpr std::uint16_t kReservedId = 0x3FFF;
constexpr std::uint16_t kMoistureTableA = 0xFFFE;
constexpr std::uint16_t kMoistureTableB = 0xFFFF;

}  // namespace

BoardListing classifyTopLevel(const std::vector<std::uint16_t>& fileIds) {
    BoardListing listing;
    for (const std::uint16_t id : fileIds) {
        if (id == kMoistureTableA || id == kMoistureTableB) {
            listing.moistureTables = true;
        } else if (id != kUnusedId && id != kRootId && id != kReservedId) {
            listing.entries.append(QString::number(id));
        }
    }
    return listing;
}

std::optional<std::uint16_t> boardNumberOf(const QString& entry) {
    bool ok = false;
    const uint number = entry.toUInt(&ok, 10);
    // Rejects text that is not a decimal number or that exceeds 16 bits, such as "70000".
    if (!ok || number > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(number);
}
