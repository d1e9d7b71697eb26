/*
 * Disables a window's controls while a bracket object lives and re-enables them when it ends, and
 * switches named controls of a widget tree.
 */
#include "ui/operation_bracket.h"

#include <QWidget>

#include "ui/error_display.h"

namespace Gui {

OperationBracket::OperationBracket(BracketedWindow& window) : window_(window) {
    window_.disableControls();
}

OperationBracket::~OperationBracket() {
    runGuarded([this] { window_.enableControls(); });
}

void setControlsEnabled(QWidget* window, bool enabled) {
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow()) continue;  // an owned dialog has controls of its own
        const QString name = control->objectName();
        // Unnamed widgets and Qt's qt_-named internals stay as they are; the recursion reaches
        // controls nested inside named containers.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        control->setEnabled(enabled);
        setControlsEnabled(control, enabled);
    }
}

}  // namespace Gui
