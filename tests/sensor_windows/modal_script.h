#pragma once

// Drives modal windows from the event loop they run in: each step waits until the window of
// the given object name is the active modal window, then acts on it. Actions run from a
// single-shot timer of their own, so an action may open a further modal window. A modal window
// that no step is acting on and that the next step does not expect fails the script after the
// timeout and is closed with every other modal window, so that no test hangs.
//
//   ModalScript script;
//   script.on("TForm2", [](QWidget& w) { click(w, "edit"); })
//         .on("TForm7", [](QWidget& w) { click(w, "ButtonCancel"); })
//         .on("TForm2", [](QWidget& w) { closeWindow(w); });
//   form.showBoard(0, 5, false, id);   // returns when the script has closed it
//   EXPECT_TRUE(script.finished()) << script.failure();

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace windowtest {

class ModalScript : public QObject {
  public:
    using Action = std::function<void(QWidget&)>;

    // Starts watching at once.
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
    void runNextStep(QWidget& window);
    void abandon(const QString& failure);

    std::deque<Step> steps_;
    // The previous step's action has begun: the windows it opens or closes are under way.
    std::shared_ptr<bool> actionStarted_ = std::make_shared<bool>(true);
    // The windows whose actions are running (an action may wait in a nested window).
    std::shared_ptr<std::set<QWidget*>> acting_ = std::make_shared<std::set<QWidget*>>();
    // Since when the active modal window has been waiting for nobody.
    std::optional<std::chrono::steady_clock::time_point> unattendedSince_;
    QString failure_;
    QTimer timer_;
    std::chrono::milliseconds timeout_;
};

// Clicks the named button of the window.
void click(QWidget& window, const char* buttonName);
// Presses and releases the key in the widget, as the user does.
void pressKey(QWidget& widget, Qt::Key key);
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
