// The program's start-up for startup_bench: the same as zkv-tokens up to the main window
// showing its lists; once the window has painted itself it writes one line to the file
// descriptor given as its argument and ends.

#include <unistd.h>

#include <QEvent>
#include <QTimer>
#include <cstdlib>

#include "ui/Unit1.h"
#include "ui/framework/application.h"

namespace {

class FirstPaint : public QObject {
  public:
    explicit FirstPaint(int reportFd) : reportFd_(reportFd) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            QTimer::singleShot(0, [this] {
                const char line[] = "shown\n";
                [[maybe_unused]] const ssize_t written = write(reportFd_, line, sizeof line - 1);
                QCoreApplication::quit();
            });
        }
        return false;
    }

  private:
    int reportFd_;
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FirstPaint firstPaint(std::atoi(argv[1]));
    Gui::Application app(argc, argv);
    TForm1 mainWindow;
    mainWindow.installEventFilter(&firstPaint);
    mainWindow.show();
    return app.run();
}
