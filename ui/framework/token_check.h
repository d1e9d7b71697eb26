#pragma once

// The check before a window writes to a token: the token at the number the window works on
// must still be the one it shows. Token numbers are reader positions, so pulling a token out,
// or putting another into the same reader, puts another token behind the same number.
//
//   if (!Gui::confirmShownToken(slot, shownId, WindowTexts::kTokenListStale)) return;
//   WriteTokenName(name, slot);

#include <QString>
#include <cstdint>
#include <optional>

namespace Gui {

// True when the token at tokenNumber has the ID shownId (one ID read). Otherwise, also when
// the ID cannot be read or the window shows no ID, shows `message` titled "Ошибка" and
// returns false.
bool confirmShownToken(std::uint16_t tokenNumber, std::optional<std::uint32_t> shownId,
                       const QString& message);

}  // namespace Gui
