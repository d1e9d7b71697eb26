#include "ui/framework/operation_bracket.h"

#include <QApplication>

#include "ui/framework/error_display.h"

namespace Gui {

OperationBracket::OperationBracket(BracketedWindow& window)
    : window_(window), focused_(QApplication::focusWidget()) {
    window_.disableControls();
    busyPointer_.emplace();
}

OperationBracket::~OperationBracket() {
    runGuarded([this] {
        window_.enableControls();
        // Disabling took the focus away; the selection rule may have left that control
        // disabled, and then the focus stays where Qt puts it.
        if (focused_ && focused_->isEnabled() && focused_->isVisible()) focused_->setFocus();
    });
}

void setControlsEnabled(QWidget* window, bool enabled) {
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow()) continue;  // an owned dialog has controls of its own
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        control->setEnabled(enabled);
        setControlsEnabled(control, enabled);
    }
}

}  // namespace Gui
