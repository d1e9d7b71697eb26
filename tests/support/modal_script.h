#pragma once

// Drives modal windows from the event loop they run in, for window tests and the screenshot
// program. Each step waits until its window is the active modal window (by object name; for
// onNext, the next window that opens), then acts on it. Actions run from a single-shot timer of
// their own, so an action may open a further modal window. What happens to a modal window no step
// expects is chosen at construction:
// - Unplanned::Fail: after the timeout the script fails and closes every modal window, so that
//   no test hangs;
// - Unplanned::Close: it is closed by its frame at once, as a user who did not want it would.
//
//   ModalScript script;
//   script.on("TForm2", [](QWidget& w) { click(w, "edit"); })
//         .on("TForm7", [](QWidget& w) { click(w, "ButtonCancel"); })
//         .on("TForm2", [](QWidget& w) { closeWindow(w); });
//   form.showBoard(0, 5, false);   // returns when the script has closed it
//   EXPECT_TRUE(script.finished()) << script.failure();
//   EXPECT_EQ(script.opened(), QStringList({"TForm2", "TForm7"}));

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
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
#include <vector>

namespace windowtest {

class ModalScript : public QObject {
  public:
    using Action = std::function<void(QWidget&)>;
    enum class Unplanned { Fail, Close };

    // Starts watching at once.
    explicit ModalScript(Unplanned unplanned = Unplanned::Fail,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));

    ModalScript& on(const QString& windowName, Action action);
    // A step for the next modal window that opens, whichever it is.
    ModalScript& onNext(Action action) { return on(QString(), std::move(action)); }
    ModalScript& onNext(std::function<void(QWidget*)> action) {
        return onNext([action = std::move(action)](QWidget& window) { action(&window); });
    }

    bool finished() const { return steps_.empty() && failure_.isEmpty(); }
    QString failure() const { return failure_; }
    // Class names of the modal windows met, acted on or closed, in order.
    const QStringList& opened() const { return opened_; }

  private:
    struct Step {
        QString windowName;  // empty: any
        Action action;
    };

    void poll();
    // Whether the window is met for the first time since it was shown.
    bool meet(QWidget& window);
    void runNextStep(QWidget& window);
    void abandon(const QString& failure);

    std::deque<Step> steps_;
    Unplanned unplanned_;
    // The previous step's action has begun: the windows it opens or closes are under way.
    std::shared_ptr<bool> actionStarted_ = std::make_shared<bool>(true);
    // The windows whose actions are running (an action may wait in a nested window).
    std::shared_ptr<std::set<QWidget*>> acting_ = std::make_shared<std::set<QWidget*>>();
    // The modal windows showing that were met; a window shown again is met again.
    std::vector<QPointer<QWidget>> met_;
    // Since when the active modal window has been waiting for nobody.
    std::optional<std::chrono::steady_clock::time_point> unattendedSince_;
    QString failure_;
    QStringList opened_;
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
