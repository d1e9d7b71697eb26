/*
 * Watches every Show event in the application. For a modal top-level window, it defers handling by
 * one event-loop turn, so the window's own loop is running. Handling then records the class name
 * and either runs the next queued action or closes the window.
 */
#include "tests/ui/modal_driver.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace uitest {

ModalDriver::ModalDriver() {
    qApp->installEventFilter(this);
}

ModalDriver::~ModalDriver() {
    qApp->removeEventFilter(this);
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal()) {
            // The QPointer lets the deferred call skip a window that was deleted or hidden before
            // it fired.
            QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(widget)] {
                if (window && window->isVisible()) handle(window);
            });
        }
    }
    // Returning false lets the Show event still reach the window.
    return false;
}

void ModalDriver::handle(QWidget* window) {
    opened_.append(QString::fromLatin1(window->metaObject()->className()));
    if (actions_.empty()) {
        window->close();
        return;
    }
    const std::function<void(QWidget*)> action = std::move(actions_.front());
    actions_.pop_front();
    action(window);
}

}  // namespace uitest
