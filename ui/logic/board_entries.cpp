/*
 * Sorts a token's top-level FileIds into board entries as decimal text plus a moisture-table flag,
 * and turns an entry's text back into a board number.
 */
#include "ui/logic/board_entries.h"

#include "store/whole_token.h"

BoardListing classifyTopLevel(const std::vector<std::uint16_t>& fileIds) {
    BoardListing listing;
    for (const std::uint16_t id : fileIds) {
        if (IsMoistureTable(id)) {
            listing.moistureTables = true;
        } else if (IsBoardNumber(id)) {
            listing.entries.append(QString::number(id));
        }
    }
    return listing;
}

std::optional<std::uint16_t> boardNumberOf(const QString& entry) {
    bool ok = false;
    const uint number = entry.toUInt(&ok, 10);
    // Text above 65535 is rejected, since the cast would otherwise wrap it.
    if (!ok || number > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(number);
}
