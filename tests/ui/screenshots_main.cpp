// Pictures of the program's windows on virtual tokens: run by scripts/screenshots inside the
// PC/SC sandbox under Xvfb. Argument: the folder for the PNG files.

#include <cstdio>
#include <exception>

#include "emulator/token_state.h"
#include "store/session.h"
#include "store/text_codec.h"
#include "tests/support/token_rig.h"
#include "tests/ui/screenshot_session.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/framework/application.h"
#include "ui/framework/message_box.h"
#include "ui/logic/window_texts.h"

namespace {

emulator::TokenState demoToken() {
    // Sensor records are zero-filled and of the emulator's record size.
    const emulator::Bytes record(emulator::kSensorRecordSize, 0);
    // The demo token has board 1234 with two sensors, 77 with one and 5 with none, plus a moisture
    // table, so the main window shows its moisture label. The name is given in UTF-8 and stored in
    // Windows-1251.
    emulator::TokenState state = emulator::TokenState::ready(
        0x1A2B3C4D, Utf8ToCp1251("Склад №3").value(),
        {{1234, {{0x1001, record}, {0x2000, record}}}, {77, {{0x2000, record}}}, {5, {}}});
    emulator::addMoistureMeterTable(state);
    return state;
}

void takeScreenshots(uitest::ScreenshotSession& shots) {
    // Reader 0 holds the demo token and reader 1 a factory token, giving two slots. Locals are
    // destroyed in reverse order, so both tokens stay plugged until mainWindow is gone.
    rig::PluggedToken first(0, demoToken());
    rig::PluggedToken second(1, emulator::TokenState::factory(0x0BADF00D));

    TForm1 mainWindow;
    shots.window("main_window", mainWindow);
    // The rename dialog is opened for slot 0 with the demo token's id.
    shots.modal("rename_dialog", [&] { TForm4(&mainWindow).showForSlot(0, 0x1A2B3C4D); });
    shots.modal("pin_dialog", [&] { TForm5(&mainWindow).showForSlot(0); });
    // These boxes are opened directly with the texts the main window uses, not by driving the
    // window into those states.
    shots.modal("format_warning", [] {
        Gui::showMessageBox(WindowTexts::kFormatWarning, QString(), Gui::Buttons::OkCancel);
    });
    shots.modal("token_swapped", [] {
        Gui::showMessageBox(WindowTexts::kTokenListStale, WindowTexts::kErrorTitle,
                            Gui::Buttons::Ok);
    });
    shots.modal("wrong_pin", [] {
        Gui::showMessageBox(WindowTexts::wrongPinText(0x63C3), WindowTexts::kErrorTitle,
                            Gui::Buttons::Ok);
    });
    shots.modal("token_error", [] {
        Gui::showMessageBox(WindowTexts::kTokenError, WindowTexts::kErrorTitle, Gui::Buttons::Ok);
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong usage, 1 for an exception or any unsaved picture, 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Gui::Application app(argc, argv);
    // The store's diagnostic lines are discarded so the output lists only the saved paths and
    // errors.
    SetDiagnosticStreams(nullptr, nullptr);
    uitest::ScreenshotSession shots(QString::fromLocal8Bit(argv[1]));
    try {
        // Waiting for readers sits inside the try, so a failure there also ends with its message
        // and code 1.
        rig::waitForReaders();
        takeScreenshots(shots);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return shots.allSaved() ? 0 : 1;
}
