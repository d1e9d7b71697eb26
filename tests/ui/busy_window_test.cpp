// Every window that runs a token operation shows it at once: the window is painted busy (and
// with its controls disabled where the operation disables them) before the token receives
// the operation's first command, not only when the operation has ended.

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <atomic>
#include <functional>

#include "tests/support/modal_script.h"
#include "tests/ui/main_window_fixture.h"

namespace uitest {
namespace {

// Counts paint events while the busy pointer shows; arm() starts the count and notes it when
// the token receives its next command.
class BusyPaintProbe : public QObject {
  public:
    explicit BusyPaintProbe(emulator::VirtualToken& token) {
        qApp->installEventFilter(this);
        token.rewriteAnswers([this](const emulator::Bytes&,
                                    const emulator::Bytes&) -> std::optional<emulator::Bytes> {
            if (armed_.exchange(false)) paintsAtFirstCommand_ = paints_.load();
            return std::nullopt;
        });
    }
    ~BusyPaintProbe() override { qApp->removeEventFilter(this); }

    void arm() {
        paints_ = 0;
        paintsAtFirstCommand_ = -1;
        armed_ = true;
    }
    // -1 when no command came after arm().
    int paintsAtFirstCommand() const { return paintsAtFirstCommand_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QCursor* pointer = QGuiApplication::overrideCursor();
        if (event->type() == QEvent::Paint && pointer != nullptr &&
            pointer->shape() == Qt::WaitCursor) {
            ++paints_;
        }
        return false;
    }

  private:
    std::atomic<int> paints_{0};
    std::atomic<int> paintsAtFirstCommand_{-1};
    std::atomic<bool> armed_{false};
};

// Lets the window system show the window, as it has long done for a window the user sees.
void waitUntilExposed(QWidget& window) {
    for (int i = 0; i < 1000 && !window.windowHandle()->isExposed(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Clicks the named button of a modal window after arming the probe.
std::function<void(QWidget*)> armAndClick(BusyPaintProbe& probe, const char* name) {
    return [&probe, name](QWidget* window) {
        waitUntilExposed(*window);
        probe.arm();
        window->findChild<QPushButton*>(name)->click();
        if (window->isVisible()) window->close();
    };
}

struct BusyCase {
    const char* operation;
    const char* mainButton;
    int boardRow;  // 0: the empty board 3; 1: board 5 with a sensor
    bool foreignAdminPin;
    // Queues the actions on the windows the button opens; none: the probe is armed before the
    // button is pressed.
    std::function<void(windowtest::ModalScript&, BusyPaintProbe&)> windows;
};

TEST_F(MainWindowTest, PaintedBusyBeforeTheFirstTokenCommand) {
    const BusyCase cases[] = {
        {"main window: refresh", "refresh", 0, false, {}},
        {"main window: delete board", "del", 0, false, {}},
        {"main window: format", "formatButton", 0, false, {}},
        {"rename dialog: Ok", "changeButton", 0, false,
         [](windowtest::ModalScript& driver, BusyPaintProbe& probe) {
             driver.onNext(armAndClick(probe, "okButton"));
         }},
        {"PIN dialog: Ok", "formatButton", 0, true,
         [](windowtest::ModalScript& driver, BusyPaintProbe& probe) {
             driver.onNext(armAndClick(probe, "okButton"));
         }},
        {"sensors window: delete sensor", "edit", 1, false,
         [](windowtest::ModalScript& driver, BusyPaintProbe& probe) {
             driver.onNext(armAndClick(probe, "del"));
         }},
        {"editor: Save", "edit", 1, false,
         [](windowtest::ModalScript& driver, BusyPaintProbe& probe) {
             driver.onNext([](QWidget* window) {
                 window->findChild<QPushButton*>("edit")->click();
                 window->close();
             });
             driver.onNext(armAndClick(probe, "ButtonOk"));
         }},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.operation);
        emulator::TokenState state = readyToken(0x81, "Т", {{3, {}}, {5, {0x2000}}});
        if (c.foreignAdminPin) state.pins[emulator::kAdminPin].value = cp1251("Свой");
        emulator::VirtualToken& token = plug(std::move(state));
        waitUntilExposed(openMainWindow());
        boardsList()->setCurrentRow(c.boardRow);
        BusyPaintProbe probe(token);
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        if (c.windows) {
            c.windows(driver, probe);
        } else {
            probe.arm();
        }
        button(c.mainButton)->click();
        EXPECT_GE(probe.paintsAtFirstCommand(), 1);
        TearDown();
    }
}

}  // namespace
}  // namespace uitest
