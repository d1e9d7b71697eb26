#include "tests/e2e/desktop.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPoll{20};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) result.push_back(line);
    }
    return result;
}

// The X servers' socket folder is shared by every sandbox on the machine. Inside the sandbox
// (a mount namespace of its own) it becomes private, so that only this sandbox's servers are
// reached there; the display numbers stay unique through the lock files beside it.
void makeSocketFolderPrivate() {
    static const bool done = [] {
        if (std::getenv("ZKV_SANDBOX") == nullptr) return false;
        const char* folder = "/tmp/.X11-unix";
        mkdir(folder, 01777);
        if (mount("tmpfs", folder, "tmpfs", 0, "mode=1777") != 0) {
            throw std::runtime_error("cannot mount a private /tmp/.X11-unix");
        }
        return true;
    }();
    (void)done;
}

}  // namespace

// Display numbers are claimed through lock files in /tmp, which every sandbox on the machine
// shares. Each desktop asks for a number of its own, starting at one that depends on the
// process: a number another server holds makes Xvfb end at once, and the next is tried.
Desktop::Desktop(const std::string& workDir) {
    makeSocketFolderPrivate();
    constexpr int kAttempts = 50;
    static int next = 100 + static_cast<int>(getpid() % 400) * 10;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        display_ = ":" + std::to_string(next++);
        // -noreset: otherwise the server resets itself whenever its last client has gone (a
        // window search before the program has connected, the check below) and refuses the
        // next connection meanwhile.
        server_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten",
                                     "tcp", "-noreset"},
            Environment{}, workDir + "/xvfb.log");
        const bool up = eventually(
            [&] {
                return !server_->running() || tool({"xwininfo", "-root"}).exitCode == 0;
            },
            std::chrono::seconds(20));
        if (up && server_->running()) return;
        server_->terminate();
    }
    throw std::runtime_error("no free X display");
}

std::string Desktop::serverReport() const {
    return std::string("X server on ") + display_ + (server_->running() ? " runs" : " has ended") +
           "; its log:\n" + server_->log();
}

Desktop::~Desktop() {
    server_->terminate();
}

ToolResult Desktop::tool(const std::vector<std::string>& command,
                         std::chrono::seconds timeout) const {
    return runTool(command, {{"DISPLAY", display_}}, timeout);
}

WindowId Desktop::waitForWindow(const std::string& title, std::chrono::seconds timeout) const {
    const std::optional<WindowId> found = findWindow(title, timeout);
    if (!found) throw std::runtime_error("no window \"" + title + "\" appeared");
    return *found;
}

std::optional<WindowId> Desktop::findWindow(const std::string& title,
                                            std::chrono::milliseconds timeout) const {
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        const std::vector<WindowId> found = windowsTitled(title);
        if (!found.empty()) return found.front();
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
}

// Titles as the window's _NET_WM_NAME gives them: a window without a title of its own (a
// drop-down list) carries the program's name there.
std::vector<WindowId> Desktop::windowsTitled(const std::string& title) const {
    const ToolResult listed =
        tool({"sh", "-c",
              "for w in $(xdotool search --onlyvisible --name ''); do "
              "printf '%s %s\\n' \"$w\" \"$(xdotool getwindowname \"$w\" 2>/dev/null)\"; done"});
    std::vector<WindowId> found;
    for (const std::string& line : lines(listed.output)) {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos && line.substr(blank + 1) == title) {
            found.push_back(line.substr(0, blank));
        }
    }
    return found;
}

bool Desktop::waitUntilGone(const WindowId& window, std::chrono::seconds timeout) const {
    const Clock::time_point end = Clock::now() + timeout;
    while (Clock::now() < end) {
        // A window that is destroyed or unmapped is not viewable.
        const ToolResult info = tool({"xwininfo", "-id", window});
        const bool present =
            info.exitCode == 0 && info.output.find("Map State: IsViewable") != std::string::npos;
        if (!present) return true;
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

std::string Desktop::mapState(const WindowId& window) const {
    const ToolResult info = tool({"xwininfo", "-id", window});
    if (info.exitCode != 0) return "gone";
    const std::size_t at = info.output.find("Map State: ");
    return at == std::string::npos ? "no map state"
                                   : info.output.substr(at, info.output.find('\n', at) - at);
}

void Desktop::waitUntilPainted(const WindowId& window, std::chrono::seconds timeout) const {
    const bool painted = eventually(
        [&] {
            const ToolResult colours =
                tool({"sh", "-c", "import -window \"$0\" png:- | identify -format %k -", window});
            return colours.exitCode == 0 && std::atoi(colours.output.c_str()) > 1;
        },
        timeout);
    if (!painted) throw std::runtime_error("window " + window + " was never painted");
}

void Desktop::focus(const WindowId& window) const {
    if (tool({"xdotool", "windowfocus", "--sync", window}).exitCode != 0) {
        throw std::runtime_error("window " + window + " cannot take the focus (" +
                                 mapState(window) + ")");
    }
}

void Desktop::keys(const WindowId& window, const std::vector<std::string>& keys) const {
    focus(window);
    std::vector<std::string> command = {"xdotool", "key", "--clearmodifiers"};
    command.insert(command.end(), keys.begin(), keys.end());
    if (tool(command).exitCode != 0) throw std::runtime_error("xdotool key failed");
}

void Desktop::click(const WindowId& window, int x, int y) const {
    focus(window);
    if (tool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
              "click", "1"})
            .exitCode != 0) {
        throw std::runtime_error("xdotool click failed");
    }
}

void Desktop::type(const WindowId& window, const std::string& text) const {
    for (unsigned char c : text) {
        if (c >= 0x80) throw std::invalid_argument("only ASCII text can be typed: " + text);
    }
    focus(window);
    if (tool({"xdotool", "type", "--clearmodifiers", "--delay", "12", text}).exitCode != 0) {
        throw std::runtime_error("xdotool type failed");
    }
}

// xclip keeps the clipboard in a process of its own until another owner takes it or the
// display ends; its output goes nowhere, so that it does not hold the tool's output open.
void Desktop::paste(const WindowId& window, const std::string& text) const {
    if (tool({"sh", "-c", "printf %s \"$0\" | xclip -selection clipboard > /dev/null 2>&1", text})
            .exitCode != 0) {
        throw std::runtime_error("xclip could not take the clipboard");
    }
    keys(window, {"ctrl+v"});
}

void Desktop::close(const WindowId& window) const {
    if (tool({ZKV_CLOSE_WINDOW, window}).exitCode != 0) {
        throw std::runtime_error("window " + window + " could not be asked to close");
    }
}

}  // namespace e2e
