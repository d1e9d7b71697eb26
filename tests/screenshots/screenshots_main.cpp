// Pictures of the program's windows on virtual tokens, one PNG a row of the table below: run by
// scripts/screenshots inside the PC/SC sandbox under Xvfb. Argument: the folder for the PNGs.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <cstdio>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "emulator/sensor_words.h"
#include "emulator/token_state.h"
#include "sensors/Unit2.h"
#include "store/session.h"
#include "store/text_codec.h"
#include "tests/screenshots/screenshot_camera.h"
#include "tests/support/modal_script.h"
#include "tests/support/token_rig.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/framework/application.h"
#include "ui/framework/message_box.h"
#include "ui/logic/window_texts.h"

namespace {

using screenshots::Camera;
using screenshots::modal;
using windowtest::child;
using windowtest::click;

constexpr std::uint32_t kTokenId = 0x1A2B3C4D;
constexpr std::uint16_t kBoard = 1234;

// A token of this program with three boards, sensors with plausible parameters and a
// moisture-meter table.
emulator::TokenState demoToken() {
    emulator::Bytes record(emulator::kSensorRecordSize, 0);
    emulator::setSensorWords(record,
                             "2=1,4=350,5=2,6=1,9=12,10=800,11=3,15=4000,16=9000,17=50,18=5,"
                             "29=331.5,30=1420.25,31=1380,32=2100,33=1480,34=0.75,35=23456789,"
                             "36=0.000001,37=12.5,60=-7");
    emulator::TokenState state = emulator::TokenState::ready(
        kTokenId, Utf8ToCp1251("Склад №3").value(),
        {{kBoard, {{0x1001, record}, {0x2000, record}, {0x2001, record}}},
         {77, {{0x2000, record}}},
         {5, {}}});
    emulator::addMoistureMeterTable(state);
    return state;
}

Camera::BringUp messageBox(const QString& text, const QString& title,
                           Gui::Buttons buttons = Gui::Buttons::Ok) {
    return modal([=] { Gui::showMessageBox(text, title, buttons); });
}

void showBoard(std::uint16_t board) {
    TForm2().showBoard(0, board, false, kTokenId);
}

// The program keeps one sensors window: a new board is entered in the window that showed a
// board before.
void enterANewBoardAfterViewingOne() {
    TForm2 window;
    window.showBoard(0, kBoard, false, kTokenId);
    window.showBoard(0, 0, true, kTokenId);
}

void editTheSecondSensor(QWidget& boardWindow) {
    child<QListWidget>(boardWindow, "sensorsList").setCurrentRow(1);
    click(boardWindow, "edit");
}

// The parameter editor on the board's second sensor, with the page shown.
Camera::BringUp editorPage(int page, std::function<void(QWidget&)> then = {}) {
    const auto showPage = [page, then = std::move(then)](QWidget& editor) {
        child<QTabWidget>(editor, "PageControl1").setCurrentIndex(page);
        if (then) then(editor);
    };
    return modal([] { showBoard(kBoard); }, {{"TForm2", editTheSecondSensor}},
                 {"TForm7", showPage});
}

// A float too large, met by Save: its page shown, the box focused and selected.
void saveAFloatTooLarge(QWidget& editor) {
    child<QLineEdit>(editor, "EditvOil2").setText("1E39");
    const Gui::MessageBoxRecorder boxes;
    click(editor, "ButtonOk");
}

// The add-sensor dialog drops its list down once it is up (within a few seconds, or the
// picture shows it closed).
void waitForTheDropDown(QWidget& dialog) {
    const auto& list = child<QComboBox>(dialog, "sensorsToAdd");
    const QDeadlineTimer deadline(5000);
    while (!list.view()->isVisible() && !deadline.hasExpired()) QApplication::processEvents();
}

struct Shot {
    const char* picture;  // the PNG's name
    Camera::BringUp bringUp;
};

std::vector<Shot> shots(TForm1& mainWindow) {
    using WindowTexts::kErrorTitle;
    const screenshots::Step addSensor{"TForm2", [](QWidget& window) { click(window, "add"); }};
    return {
        {"main_window",
         [&](Camera& camera) {
             mainWindow.show();
             camera.snap(mainWindow);
         }},
        {"rename_dialog", modal([&] { TForm4(&mainWindow).showForSlot(0, kTokenId); })},
        {"pin_dialog", modal([&] { TForm5(&mainWindow).showForSlot(0); })},
        {"format_warning",
         messageBox(WindowTexts::kFormatWarning, QString(), Gui::Buttons::OkCancel)},
        {"token_swapped", messageBox(WindowTexts::kTokenListStale, kErrorTitle)},
        {"wrong_pin", messageBox(WindowTexts::wrongPinText(0x63C3), kErrorTitle)},
        {"token_error", messageBox(WindowTexts::kTokenError, kErrorTitle)},
        {"board_sensors", modal([] { showBoard(kBoard); })},
        {"editor_page1", editorPage(0)},
        {"editor_page2", editorPage(1)},
        {"editor_page3", editorPage(2)},
        {"editor_page4", editorPage(3)},
        {"editor_not_a_number", editorPage(0, saveAFloatTooLarge)},
        {"add_sensor", modal([] { showBoard(kBoard); }, {addSensor},
                             {"TaddSensor", waitForTheDropDown, &Camera::snapWithPopups})},
        {"board_new", modal(enterANewBoardAfterViewingOne, {{"TForm2", {}}}, {"TForm2"})},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Gui::Application app(argc, argv);
    SetDiagnosticStreams(nullptr, nullptr);
    Camera camera(QString::fromLocal8Bit(argv[1]));
    try {
        rig::waitForReaders();
        const rig::PluggedToken demo(0, demoToken());
        const rig::PluggedToken factory(1, emulator::TokenState::factory(0x0BADF00D));
        TForm1 mainWindow;
        for (const Shot& shot : shots(mainWindow)) camera.take(shot.picture, shot.bringUp);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return camera.allSaved() ? 0 : 1;
}
