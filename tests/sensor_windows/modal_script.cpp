/*
 * Implements ModalScript's polling. A 5 ms timer, started in the constructor, looks at the active
 * modal widget and hands it to the next step when the object names match. It gives up after the
 * timeout when an unexpected window sits unattended. runNextStep queues each action on a
 * zero-delay timer owned by the window. The shared actionStarted_ flag holds polling off until
 * that action starts, and acting_ skips windows whose action waits in a nested loop.
 */
#include "tests/sensor_windows/modal_script.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace windowtest {

namespace {
constexpr std::chrono::milliseconds kPollInterval{5};
}

ModalScript::ModalScript(std::chrono::milliseconds timeout) : timeout_(timeout) {
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
    timer_.start();
}

ModalScript& ModalScript::on(const QString& windowName, Action action) {
    steps_.push_back({windowName, std::move(action)});
    return *this;
}

void ModalScript::poll() {
    // Until the queued action starts, the same window could be matched to a second step.
    if (!failure_.isEmpty() || !*actionStarted_) return;
    QWidget* active = QApplication::activeModalWidget();
    // A window in acting_ is busy, not unattended.
    if (active == nullptr || acting_->count(active) != 0) {
        unattendedSince_.reset();
        return;
    }
    if (!steps_.empty() && active->objectName() == steps_.front().windowName) {
        unattendedSince_.reset();
        runNextStep(*active);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!unattendedSince_) unattendedSince_ = now;
    // The timeout counts from the moment a window was first seen with nobody attending to it.
    if (now - *unattendedSince_ <= timeout_) return;
    const QString expected = steps_.empty() ? QString("none") : steps_.front().windowName;
    abandon("modal window " + active->objectName() + " open while expecting " + expected);
}

void ModalScript::runNextStep(QWidget& window) {
    Action action = std::move(steps_.front().action);
    steps_.pop_front();
    *actionStarted_ = false;
    // The window may be destroyed before the timer fires.
    QPointer<QWidget> target(&window);
    // A timer of its own: the action may run a nested event loop.
    QTimer::singleShot(0, &window, [target, action, started = actionStarted_, acting = acting_] {
        *started = true;
        if (!target) return;
        QWidget* key = target.data();
        acting->insert(key);
        action(*target);
        // The saved raw pointer is used because target may be null once the action has closed the
        // window.
        acting->erase(key);
    });
}

void ModalScript::abandon(const QString& failure) {
    failure_ = failure;
    steps_.clear();
    constexpr int kMostNestedWindows = 10;
    // At most ten windows are rejected; a modal window that is not a QDialog ends the loop.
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
