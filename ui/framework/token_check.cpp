/*
 * Confirms, under a wait pointer, that a token number still holds the ID the window shows;
 * otherwise shows an error box.
 */
#include "ui/framework/token_check.h"

#include "store/enumeration.h"
#include "ui/framework/message_box.h"
#include "ui/framework/pointer_override.h"
#include "ui/logic/window_texts.h"

namespace Gui {

bool confirmShownToken(std::uint16_t tokenNumber, std::optional<std::uint32_t> shownId,
                       const QString& message) {
    {
        // The inner scope ends the wait pointer before the error box opens.
        const BusyPointer busy;
        if (shownId && TokenStillAt(tokenNumber, *shownId)) return true;
    }
    showMessageBox(message, WindowTexts::kErrorTitle, Buttons::Ok);
    return false;
}

}  // namespace Gui
