#pragma once

// The program under test on a desktop of its own, and what the tests know of its windows:
// their titles and keyboard focus order.

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/focus_order.h"
#include "tests/e2e/process.h"

namespace e2e {

namespace title {
inline const std::string kMain = "Токены";
inline const std::string kSensors = "Датчики";
inline const std::string kAddSensor = "Добавить датчик";
inline const std::string kEditor = "Редактирование параметров";
inline const std::string kRename = "Form4";
inline const std::string kPin = "Пин-код";
inline const std::string kError = "Ошибка";
inline const std::string kSaveFile = "Сохранить как";
inline const std::string kOpenFile = "Открыть";
// Windows without a title of their own (a dropped-down list, a file name completion list).
inline const std::string kUntitled = "zkv-tokens";
// A box whose title is empty, shown blank.
inline const std::string kBlank = " ";
}  // namespace title

class ProgramSession {
  public:
    // Starts the program (Russian regional settings) on a new desktop and waits for its main
    // window. ZKV_PROGRAM_ENV may add NAME=VALUE pairs, separated by blanks.
    ProgramSession(const std::string& workDir, const std::string& name);
    ~ProgramSession();

    const Desktop& desktop() const { return *desktop_; }
    const WindowId& mainWindow() const { return mainWindow_; }
    Process& program() { return *program_; }

    // The focus of the main window (it starts on the token list) and of the sensors window
    // (on the board number when it first opens).
    FocusOrder& mainFocus() { return mainFocus_; }
    FocusOrder& sensorsFocus() { return sensorsFocus_; }

    // Presses a button of the main window (a board selected: the board buttons are enabled).
    void pressMainButton(const std::string& button);
    // Selects line `row` of the sensors window's list, then presses one of its buttons.
    void pressSensorsButton(const WindowId& window, int row, const std::string& button);

    // Types a full path into the open or save dialog with this title and takes it; returns
    // once the dialog has gone.
    void chooseFile(const std::string& dialogTitle, const std::string& path) const;
    // The same in two halves: the path typed (the dialog's id), then Enter.
    WindowId typeFileName(const std::string& dialogTitle, const std::string& path) const;
    void takeFile(const WindowId& dialog) const;

    // Closes the main window by its close box; the program's exit code (-1 when it did not
    // end within the bound or was ended by a signal).
    int closeAndWait();
    // Saves a picture of the screen beside the test for a failure report; its path.
    std::string screenshot(const std::string& name) const;

  private:
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<Process> program_;
    WindowId mainWindow_;
    FocusOrder mainFocus_;
    FocusOrder sensorsFocus_;
};

}  // namespace e2e
