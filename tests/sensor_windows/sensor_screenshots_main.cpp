// Pictures of the board sensors window (a board, and a new board) and of each page of the
// parameter editor, on a virtual token: run by scripts/screenshots inside the PC/SC sandbox
// under Xvfb. Argument: the folder for the PNG files.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <cstdio>
#include <exception>

#include "emulator/sensor_words.h"
#include "emulator/token_state.h"
#include "sensors/Unit2.h"
#include "store/session.h"
#include "tests/support/modal_script.h"
#include "tests/support/token_rig.h"
#include "ui/framework/application.h"
#include "ui/framework/message_box.h"

namespace {

// Both showBoard calls below pass this id, so the windows are opened for the token that demoToken
// builds.
constexpr std::uint32_t kTokenId = 0x1A2B3C4D;
constexpr std::uint16_t kBoard = 1234;

// One zeroed record of kSensorRecordSize bytes gets its words from the "word=value" list and is
// copied into three sensors, 0x1001, 0x2000 and 0x2001, on board kBoard. The board window
// therefore lists several rows, and row 1 can be selected later.
emulator::TokenState demoToken() {
    emulator::Bytes record(emulator::kSensorRecordSize, 0);
    emulator::setSensorWords(record,
                             "2=1,4=350,5=2,6=1,9=12,10=800,11=3,15=4000,16=9000,17=50,18=5,"
                             "29=331.5,30=1420.25,31=1380,32=2100,33=1480,34=0.75,35=23456789,"
                             "36=0.000001,37=12.5,60=-7");
    return emulator::TokenState::ready(
        kTokenId, "Stend", {{kBoard, {{0x1001, record}, {0x2000, record}, {0x2001, record}}}});
}

// Writes each picture as a PNG into the folder and prints the saved path. It remembers whether any
// save failed, so main can exit with 1 even after every window has run.
class Pictures {
  public:
    // mkpath(".") creates the folder and any missing parents; its result is not checked, and a
    // folder that cannot be made shows up as failed saves.
    explicit Pictures(const QString& folder) : folder_(folder) { folder_.mkpath("."); }

    void save(const QString& name, QWidget& window) {
        // Handling pending events first lets layout and paint events run, so the grab shows the
        // window as it currently stands.
        QApplication::processEvents();
        write(name, window.grab());
    }
    // What the screen shows around the window, with the windows it drops down.
    void saveScreenArea(const QString& name, const QRect& area) {
        QApplication::processEvents();
        // grabWindow(0, ...) copies the given screen rectangle, so a drop-down popup outside the
        // dialog is included, which QWidget::grab would leave out.
        write(name, QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                 area.width(), area.height()));
    }
    bool allSaved() const { return allSaved_; }

  private:
    // A failed save is reported and remembered, but the run goes on, so the remaining pictures are
    // still taken.
    void write(const QString& name, const QPixmap& picture) {
        const QString path = folder_.filePath(name + ".png");
        if (picture.save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            allSaved_ = false;
        }
    }

    QDir folder_;
    bool allSaved_ = true;
};

// Plugs the demo token into reader 0 and opens the board window twice, first for the existing
// board and then for a new one. Each ModalScript handles windows by class name as they open, and
// false means some scripted window never appeared.
bool takePictures(Pictures& pictures) {
    using windowtest::click;
    rig::PluggedToken token(0, demoToken());
    TForm2 form;
    windowtest::ModalScript board;
    // The TForm2 handler saves the board, selects the second sensor row, then clicks edit and add,
    // which open the windows handled by the TForm7 and TaddSensor entries. It closes the board
    // window last.
    board
        .on("TForm2",
            [&](QWidget& window) {
                pictures.save("board_sensors", window);
                windowtest::child<QListWidget>(window, "sensorsList").setCurrentRow(1);
                click(window, "edit");
                click(window, "add");
                windowtest::closeWindow(window);
            })
        .on("TForm7",
            [&](QWidget& editor) {
                auto& pages = windowtest::child<QTabWidget>(editor, "PageControl1");
                // One picture per tab, named editor_page1, editor_page2 and so on.
                for (int page = 0; page < pages.count(); ++page) {
                    pages.setCurrentIndex(page);
                    pictures.save(QString("editor_page%1").arg(page + 1), editor);
                }
                // A float too large, met by Save: its page shown, the box focused and selected.
                pages.setCurrentIndex(0);
                // 1E39 is above the largest single-precision float, about 3.4E38, so Save refuses
                // it.
                windowtest::child<QLineEdit>(editor, "EditvOil2").setText("1E39");
                {
                    // The recorder lives only for the click, so the message box that Save shows
                    // does not block the script.
                    const Gui::MessageBoxRecorder boxes;
                    click(editor, "ButtonOk");
                }
                pictures.save("editor_not_a_number", editor);
                click(editor, "ButtonCancel");
            })
        .on("TaddSensor", [&](QWidget& dialog) {
            // The list drops down once the dialog is up.
            auto& list = windowtest::child<QComboBox>(dialog, "sensorsToAdd");
            while (!list.view()->isVisible()) QApplication::processEvents();
            const QWidget& popup = *list.view()->window();
            pictures.saveScreenArea("add_sensor",
                                    dialog.frameGeometry().united(popup.frameGeometry()));
            windowtest::closeWindow(dialog);
        });
    form.showBoard(0, kBoard, false, kTokenId);
    windowtest::ModalScript newBoard;
    newBoard.on("TForm2", [&](QWidget& window) {
        pictures.save("board_new", window);
        windowtest::closeWindow(window);
    });
    form.showBoard(0, 0, true, kTokenId);
    // Both scripts must have run, or main reports that a window did not open.
    return board.finished() && newBoard.finished();
}

}  // namespace

// Exit code 2 for a wrong argument count, 1 for an exception, a window that never opened or an
// unsaved picture, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Gui::Application app(argc, argv);
    SetDiagnosticStreams(nullptr, nullptr);
    Pictures pictures(QString::fromLocal8Bit(argv[1]));
    try {
        // The readers have to be up before takePictures plugs the token into reader 0.
        rig::waitForReaders();
        if (!takePictures(pictures)) {
            std::fprintf(stderr, "a window did not open\n");
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return pictures.allSaved() ? 0 : 1;
}
