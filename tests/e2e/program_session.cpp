#include "tests/e2e/program_session.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

const std::vector<std::string> kMainOrder = {"slotsList", "boardsList",   "refresh",      "edit",
                                             "add",       "changeButton", "formatButton", "del"};
// Existing-board mode: the new board's "Ок" button is hidden.
const std::vector<std::string> kSensorsOrder = {"board", "sensorsList", "edit",      "add",
                                                "del",   "exportFile",  "importFile"};

std::vector<std::string> focusFromFirst(const std::vector<std::string>& order,
                                        const std::string& control,
                                        const std::vector<std::string>& skipped) {
    std::vector<std::string> keys = {"shift+Tab", "Tab"};  // now on the first control
    for (std::size_t i = 0; i < order.size(); ++i) {
        bool skip = false;
        for (const std::string& s : skipped) skip = skip || s == order[i];
        if (i > 0 && !skip) keys.push_back("Tab");
        if (order[i] == control) return keys;
    }
    throw std::invalid_argument("no control " + control);
}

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

std::string makeWorkDir() {
    const char* sandbox = std::getenv("ZKV_SANDBOX_DIR");
    std::string pattern = std::string(sandbox != nullptr ? sandbox : "/tmp") + "/e2e.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::vector<std::string> focusMainControl(const std::string& control, bool boardSelected) {
    // Without a selected board the board buttons are disabled and Tab passes them by.
    return focusFromFirst(
        kMainOrder, control,
        boardSelected ? std::vector<std::string>{} : std::vector<std::string>{"edit", "del"});
}

std::vector<std::string> focusSensorsControl(const std::string& control) {
    return focusFromFirst(kSensorsOrder, control, {});
}

std::vector<std::string> repeat(const std::string& key, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

ProgramSession::ProgramSession(const std::string& workDir, const std::string& name)
    : desktop_(std::make_unique<Desktop>(workDir)) {
    program_ =
        std::make_unique<Process>(std::vector<std::string>{ZKV_PROGRAM},
                                  programEnvironment(*desktop_), workDir + "/" + name + ".log");
    mainWindow_ = desktop_->waitForWindow(title::kMain, std::chrono::seconds(60));
}

ProgramSession::~ProgramSession() {
    program_->kill();
}

void ProgramSession::pressMainButton(const std::string& button) const {
    std::vector<std::string> keys = focusMainControl(button, true);
    keys.push_back("space");
    desktop_->keys(mainWindow_, keys);
}

void ProgramSession::pressSensorsButton(const WindowId& window, int row,
                                        const std::string& button) const {
    std::vector<std::string> keys = focusSensorsControl("sensorsList");
    keys.push_back("Home");
    for (int i = 0; i < row; ++i) keys.push_back("Down");
    const std::vector<std::string> fromFirst = focusSensorsControl(button);
    const std::size_t listTabs = keys.size() - 1 - static_cast<std::size_t>(row);
    for (std::size_t i = listTabs; i < fromFirst.size(); ++i) keys.push_back("Tab");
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
    desktop_->keys(dialog, {"ctrl+a"});
    desktop_->type(dialog, path);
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
    return program_->waitForExit(std::chrono::seconds(60)).value_or(-1);
}

std::string ProgramSession::screenshot(const std::string& name) const {
    char cwd[4096];
    const std::string path =
        std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/tmp") + "/" + name + ".png";
    runTool({"import", "-window", "root", path}, {{"DISPLAY", desktop_->display()}},
            std::chrono::seconds(20));
    return path;
}

}  // namespace e2e
