/*
 * Loads Qt's Russian translations when they are found, and shows any exception that escapes event
 * handling in the error display.
 */
#include "ui/framework/application.h"

#include <QLibraryInfo>

#include "ui/framework/error_display.h"

namespace Gui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    if (qtTexts_.load(QStringLiteral("qtbase_ru"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // When loading fails, no translator is installed and Qt keeps its default texts.
        installTranslator(&qtTexts_);
    }
}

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
