#include "ui/framework/pointer_override.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

namespace Gui {

BusyPointer::BusyPointer() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Painting here, not through the event loop, which would also take the user's input.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) window->repaint();
    }
}

BusyPointer::~BusyPointer() {
    QGuiApplication::restoreOverrideCursor();
}

NormalPointer::NormalPointer() : overridden_(QGuiApplication::overrideCursor() != nullptr) {
    if (overridden_) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

NormalPointer::~NormalPointer() {
    if (overridden_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace Gui
