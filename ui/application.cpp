/*
 * Wraps Qt's event delivery and its event loop so that an exception escaping either is shown by
 * the error display instead of ending the program.
 */
#include "ui/application.h"

#include "ui/error_display.h"

namespace Gui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showEscapedError(std::current_exception());
        return false;
    }
}

int Application::run() {
    runGuarded([] { exec(); });
    return 0;
}

}  // namespace Gui
