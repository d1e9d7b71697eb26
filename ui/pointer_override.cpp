/*
 * Scoped pointer overrides: BusyPointer shows the wait pointer while it lives; NormalPointer shows
 * the arrow only while some override is active, then restores it.
 */
#include "ui/pointer_override.h"

#include <QCursor>
#include <QGuiApplication>

namespace Gui {

BusyPointer::BusyPointer() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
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
