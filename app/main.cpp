// zkv-tokens: the program's windows. The main window lives until the user closes it.

#include "ui/Unit1.h"
#include "ui/framework/application.h"
#include "ui/framework/error_display.h"

int main(int argc, char** argv) {
    Gui::Application app(argc, argv);
    Gui::runGuarded([&app] {
        TForm1 mainWindow;
        mainWindow.show();
        app.run();
    });
    return 0;
}
