#pragma once

// The program's application object. Create it instead of QApplication:
//
//   Gui::Application app(argc, argv);
//   ... create the main window, show it ...
//   return app.run();
//
// Qt's own texts (standard buttons, file dialogs) are Russian, like the rest of the program.
// No exception crosses its event loop: one that escapes the handling of any event is shown
// by the general error display (ui/framework/error_display.h) and the program goes on.

#include <QApplication>
#include <QTranslator>

namespace Gui {

class Application : public QApplication {
    Q_OBJECT

  public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs the event loop until the last window closes; a failure that escapes it is shown.
    // Always returns 0.
    int run();

  private:
    QTranslator qtTexts_;
};

}  // namespace Gui
