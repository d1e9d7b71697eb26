/*
 * Starts one instance of the program on a desktop of its own and drives it from the keyboard. The
 * constructor builds the desktop first, because the program's DISPLAY comes from it, then starts
 * the process and waits for the main window. Two FocusOrder members track which control holds the
 * focus, so each button press is the Tab keys from that control plus space. File dialogs are split
 * into typing and taking, so a caller can prepare several dialogs and press Enter in them
 * together.
 */
#include "tests/e2e/program_session.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// FocusOrder counts Tab and Shift+Tab steps along this order, so it must match the window's real
// focus order, or every key sequence lands on the wrong control.
const std::vector<std::string> kMainOrder = {"slotsList", "boardsList",   "refresh",      "edit",
                                             "add",       "changeButton", "formatButton", "del"};
// Existing-board mode: the new board's "Ок" button is hidden.
const std::vector<std::string> kSensorsOrder = {"board", "sensorsList", "edit",      "add",
                                                "del",   "exportFile",  "importFile"};

// Splits ZKV_PROGRAM_ENV at blanks and each item at its first '=', so "A=b=c" gives the name A and
// the value "b=c". Items without '=' are skipped. The pairs are appended after DISPLAY and LC_ALL.
Environment programEnvironment(const Desktop& desktop) {
    Environment env = {{"DISPLAY", desktop.display()}, {"LC_ALL", "ru_RU.UTF-8"}};
    if (const char* extra = std::getenv("ZKV_PROGRAM_ENV")) {
        std::istringstream pairs(extra);
        for (std::string pair; pairs >> pair;) {
            const std::size_t equals = pair.find('=');
            if (equals != std::string::npos) {
                env.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
            }
        }
    }
    return env;
}

}  // namespace

ProgramSession::ProgramSession(const std::string& workDir, const std::string& name)
    : desktop_(std::make_unique<Desktop>(workDir)),
      mainFocus_(kMainOrder, kMainOrder.front()),
      sensorsFocus_(kSensorsOrder, kSensorsOrder.front()) {
    // Created after desktop_ because its environment needs the desktop's display name.
    program_ =
        std::make_unique<Process>(std::vector<std::string>{ZKV_PROGRAM},
                                  programEnvironment(*desktop_), workDir + "/" + name + ".log");
    try {
        mainWindow_ = desktop_->waitForWindow(title::kMain, std::chrono::seconds(60));
        desktop_->waitUntilPainted(mainWindow_);
    } catch (const std::exception& e) {
        screenshot(name + "_start_failure");
        const std::string state = program_->running() ? "still runs" : "has ended";
        throw std::runtime_error(std::string(e.what()) + "; the program " + state +
                                 "; its output:\n" + program_->log() + "\n" +
                                 desktop_->serverReport());
    }
}

ProgramSession::~ProgramSession() {
    // Killed before the members go, so the program stops while its desktop still exists.
    program_->kill();
}

void ProgramSession::pressMainButton(const std::string& button) {
    // keysTo also moves the tracked focus to `button`, so the next press starts from there.
    std::vector<std::string> keys = mainFocus_.keysTo(button);
    keys.push_back("space");
    desktop_->keys(mainWindow_, keys);
}

void ProgramSession::pressSensorsButton(const WindowId& window, int row,
                                        const std::string& button) {
    // Home and then `row` Downs select the line, so row 0 is Home alone. The second keysTo starts
    // from sensorsList, where the first call left the tracked focus.
    std::vector<std::string> keys = sensorsFocus_.keysTo("sensorsList");
    keys.push_back("Home");
    for (int i = 0; i < row; ++i) keys.push_back("Down");
    for (const std::string& key : sensorsFocus_.keysTo(button)) keys.push_back(key);
    keys.push_back("space");
    desktop_->keys(window, keys);
}

// The file name box completes what is typed in a list of its own, which drops down as soon as
// the folder has been read and then takes every key until it closes (also after the dialog
// has gone). Escape closes that list alone; Enter then takes the typed name.
void ProgramSession::chooseFile(const std::string& dialogTitle, const std::string& path) const {
    takeFile(typeFileName(dialogTitle, path));
}

WindowId ProgramSession::typeFileName(const std::string& dialogTitle,
                                      const std::string& path) const {
    const WindowId dialog = desktop_->waitForWindow(dialogTitle);
    // Select-all first, so the paste replaces whatever name the dialog suggested.
    desktop_->keys(dialog, {"ctrl+a"});
    desktop_->paste(dialog, path);
    // Waits up to 1.5 s for the untitled completion list. Escape is sent to that list itself; when
    // no list shows up, the dialog is returned as it is.
    if (const std::optional<WindowId> completions =
            desktop_->findWindow(title::kUntitled, std::chrono::milliseconds(1500))) {
        desktop_->keys(*completions, {"Escape"});
        if (!desktop_->waitUntilGone(*completions)) {
            throw std::runtime_error("the file name completions did not close");
        }
    }
    return dialog;
}

void ProgramSession::takeFile(const WindowId& dialog) const {
    desktop_->keys(dialog, {"Return"});
    if (!desktop_->waitUntilGone(dialog)) throw std::runtime_error("a file dialog stays open");
}

int ProgramSession::closeAndWait() {
    desktop_->close(mainWindow_);
    // A missing exit code, because of the 60 s bound or a signal, becomes -1.
    return program_->waitForExit(std::chrono::seconds(60)).value_or(-1);
}

std::string ProgramSession::screenshot(const std::string& name) const {
    char cwd[4096];
    // Falls back to /tmp when getcwd fails, for example on a path longer than the 4096-byte
    // buffer. ImageMagick's import captures the root window of this session's display.
    const std::string path =
        std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/tmp") + "/" + name + ".png";
    runTool({"import", "-window", "root", path}, {{"DISPLAY", desktop_->display()}},
            std::chrono::seconds(20));
    return path;
}

}  // namespace e2e
