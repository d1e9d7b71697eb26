#pragma once

// Drives modal windows from the event loop they run in: each step waits until the window of
// the given object name is the active modal window, then acts on it. Actions run from a
// single-shot timer of their own, so an action may open a further modal window.
//
//   ModalScript script;
//   script.on("TForm2", [](QWidget& w) { click(w, "edit"); })
//         .on("TForm7", [](QWidget& w) { click(w, "ButtonCancel"); })
//         .on("TForm2", [](QWidget& w) { closeWindow(w); });
//   form.showBoard(0, 5, false);   // returns when the script has closed it
//   EXPECT_TRUE(script.finished()) << script.failure();

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace windowtest {

class ModalScript : public QObject {
  public:
    using Action = std::function<void(QWidget&)>;

    // Starts watching at once; a step still waiting after timeout fails the script and
    // closes every modal window, so that no test hangs.
    explicit ModalScript(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    ModalScript& on(const QString& windowName, Action action);

    bool finished() const { return steps_.empty() && failure_.isEmpty(); }
    QString failure() const { return failure_; }

  private:
    struct Step {
        QString windowName;
        Action action;
    };

    void poll();
    void abandon();

    std::deque<Step> steps_;
    // The previous step's action has begun: the windows it opens or closes are under way.
    std::shared_ptr<bool> actionStarted_ = std::make_shared<bool>(true);
    QString failure_;
    QTimer timer_;
    std::chrono::steady_clock::time_point stepStart_;
    std::chrono::milliseconds timeout_;
};

// Clicks the named button of the window.
void click(QWidget& window, const char* buttonName);
// Closes the window as its frame's close box does.
void closeWindow(QWidget& window);
// The named child of the window; throws std::runtime_error when there is none of that type.
template <typename Widget>
Widget& child(const QWidget& window, const char* name) {
    auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
    if (found == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

}  // namespace windowtest
