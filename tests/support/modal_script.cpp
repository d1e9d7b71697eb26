/*
 * Polls every 5 ms for the active modal window. It runs the front step's action when that window's
 * object name matches or, for an unnamed step, when the window is met for the first time. Polling
 * pauses between scheduling an action and the action starting, and it ignores windows whose action
 * is still running, so a dialog that an action opens counts as a new window. A window that no step
 * expects is either closed once or, after the timeout, makes the script fail and reject the open
 * dialogs.
 */
#include "tests/support/modal_script.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

namespace windowtest {

namespace {
constexpr std::chrono::milliseconds kPollInterval{5};
}

ModalScript::ModalScript(Unplanned unplanned, std::chrono::milliseconds timeout)
    : unplanned_(unplanned), timeout_(timeout) {
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
    timer_.start();
}

ModalScript& ModalScript::on(const QString& windowName, Action action) {
    steps_.push_back({windowName, std::move(action)});
    return *this;
}

bool ModalScript::meet(QWidget& window) {
    // Dropping windows that were destroyed or hidden lets a dialog that is shown again count as a
    // first meeting.
    std::erase_if(met_, [](const QPointer<QWidget>& seen) { return !seen || !seen->isVisible(); });
    if (std::find(met_.begin(), met_.end(), &window) != met_.end()) return false;
    met_.emplace_back(&window);
    opened_.append(QString::fromLatin1(window.metaObject()->className()));
    return true;
}

void ModalScript::poll() {
    if (!failure_.isEmpty() || !*actionStarted_) return;
    QWidget* active = QApplication::activeModalWidget();
    // Without a modal window, or with one whose action is still running, nothing is waiting
    // unattended, so the clock restarts.
    if (active == nullptr || acting_->count(active) != 0) {
        unattendedSince_.reset();
        return;
    }
    const bool firstMeeting = meet(*active);
    // A step for any window waits for one that opens after the previous step's.
    const bool expected =
        !steps_.empty() &&
        (steps_.front().windowName.isEmpty() ? firstMeeting
                                             : active->objectName() == steps_.front().windowName);
    if (expected) {
        unattendedSince_.reset();
        runNextStep(*active);
        return;
    }
    if (unplanned_ == Unplanned::Close) {
        if (firstMeeting) closeWindow(*active);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!unattendedSince_) unattendedSince_ = now;
    // The clock starts at the first poll that finds an unexpected window; with the default of 20
    // s, the script fails about 20 s later if that window is still open.
    if (now - *unattendedSince_ <= timeout_) return;
    const QString awaited = steps_.empty() ? QString("none") : steps_.front().windowName;
    abandon("modal window " + active->objectName() + " open while expecting " + awaited);
}

void ModalScript::runNextStep(QWidget& window) {
    Action action = std::move(steps_.front().action);
    steps_.pop_front();
    *actionStarted_ = false;
    QPointer<QWidget> target(&window);
    // A timer of its own: the action may run a nested event loop.
    QTimer::singleShot(0, &window, [target, action, started = actionStarted_, acting = acting_] {
        *started = true;
        // The window may be destroyed before the zero-delay timer fires; the QPointer is then
        // null.
        if (!target) return;
        QWidget* key = target.data();
        acting->insert(key);
        action(*target);
        acting->erase(key);
    });
}

void ModalScript::abandon(const QString& failure) {
    failure_ = failure;
    steps_.clear();
    constexpr int kMostNestedWindows = 10;
    // Each reject closes one level of dialog, and processEvents lets the dialog beneath become the
    // active modal widget; at most ten levels are closed.
    for (int i = 0; i < kMostNestedWindows; ++i) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) break;
        dialog->reject();
        QApplication::processEvents();
    }
}

void click(QWidget& window, const char* buttonName) {
    child<QPushButton>(window, buttonName).click();
}

void pressKey(QWidget& widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

void closeWindow(QWidget& window) {
    window.close();
}

}  // namespace windowtest
