#include "ui/framework/token_check.h"

#include "store/enumeration.h"
#include "ui/framework/message_box.h"
#include "ui/framework/pointer_override.h"

namespace Gui {

bool confirmShownToken(std::uint16_t tokenNumber, std::optional<std::uint32_t> shownId,
                       const QString& message) {
    {
        const BusyPointer busy;
        if (shownId && TokenStillAt(tokenNumber, *shownId)) return true;
    }
    showMessageBox(message, QStringLiteral("Ошибка"), Buttons::Ok);
    return false;
}

}  // namespace Gui
