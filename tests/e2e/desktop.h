#pragma once

// A private X display (Xvfb) and the keyboard and window tools that drive programs on it:
// xdotool for windows and keys, close-window for a window's close box.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace e2e {

using WindowId = std::string;

class Desktop {
  public:
    // Starts Xvfb on a free display number (its socket folder private to the sandbox); its
    // log goes into `workDir`.
    explicit Desktop(const std::string& workDir);
    ~Desktop();

    // DISPLAY for programs shown here.
    const std::string& display() const { return display_; }
    // What the X server has said so far, and whether it still runs.
    std::string serverReport() const;

    // Waits (bounded) until a visible window with exactly this title exists; its id. Throws
    // std::runtime_error naming the title after the timeout.
    WindowId waitForWindow(const std::string& title,
                           std::chrono::seconds timeout = std::chrono::seconds(20)) const;
    // The same without the failure: nothing after the timeout.
    std::optional<WindowId> findWindow(const std::string& title,
                                       std::chrono::milliseconds timeout) const;
    // The visible windows with exactly this title, now.
    std::vector<WindowId> windowsTitled(const std::string& title) const;
    // Waits (bounded) until the window is no longer visible; false after the timeout.
    bool waitUntilGone(const WindowId& window,
                       std::chrono::seconds timeout = std::chrono::seconds(20)) const;

    // Waits (bounded) until the window shows more than one colour: the program has painted
    // it, so its event loop runs. Throws std::runtime_error after the timeout.
    void waitUntilPainted(const WindowId& window,
                          std::chrono::seconds timeout = std::chrono::seconds(20)) const;

    // Gives the window the keyboard focus, then presses the keys in turn (xdotool key names).
    void keys(const WindowId& window, const std::vector<std::string>& keys) const;
    // Gives the window the keyboard focus, then types the text key by key. ASCII only: the
    // desktop's US keyboard map has no key for other characters.
    void type(const WindowId& window, const std::string& text) const;
    // Gives the window the keyboard focus, then pastes the text (UTF-8) through the clipboard
    // (Ctrl+V). The control takes the whole text in one step: neither a part of it (which a
    // file dialog completes, then replaces with the file it found) nor a keyboard map that
    // lacks its characters comes between.
    void paste(const WindowId& window, const std::string& text) const;
    // The window's close box.
    void close(const WindowId& window) const;
    // A click of the left mouse button at (x, y) inside the window: the control there takes
    // the focus, whatever had it.
    void click(const WindowId& window, int x, int y) const;

  private:
    ToolResult tool(const std::vector<std::string>& command,
                    std::chrono::seconds timeout = std::chrono::seconds(20)) const;
    void focus(const WindowId& window) const;
    // "Map State: ..." as xwininfo tells it, or "gone".
    std::string mapState(const WindowId& window) const;

    std::string display_;
    std::unique_ptr<Process> server_;
};

}  // namespace e2e
