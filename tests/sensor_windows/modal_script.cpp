#include "tests/sensor_windows/modal_script.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace windowtest {

namespace {
constexpr std::chrono::milliseconds kPollInterval{5};
}

ModalScript::ModalScript(std::chrono::milliseconds timeout) : timeout_(timeout) {
    timer_.setInterval(kPollInterval);
    connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
    stepStart_ = std::chrono::steady_clock::now();
    timer_.start();
}

ModalScript& ModalScript::on(const QString& windowName, Action action) {
    if (steps_.empty()) stepStart_ = std::chrono::steady_clock::now();
    steps_.push_back({windowName, std::move(action)});
    return *this;
}

void ModalScript::poll() {
    if (steps_.empty() || !failure_.isEmpty() || !*actionStarted_) return;
    QWidget* active = QApplication::activeModalWidget();
    if (active != nullptr && active->objectName() == steps_.front().windowName) {
        Action action = std::move(steps_.front().action);
        steps_.pop_front();
        stepStart_ = std::chrono::steady_clock::now();
        QPointer<QWidget> window(active);
        *actionStarted_ = false;
        // A timer of its own: the action may run a nested event loop.
        QTimer::singleShot(0, active, [window, action, started = actionStarted_] {
            *started = true;
            if (window) action(*window);
        });
        return;
    }
    if (std::chrono::steady_clock::now() - stepStart_ > timeout_) {
        failure_ = "no modal window " + steps_.front().windowName +
                   " (active: " + (active != nullptr ? active->objectName() : QString("none")) +
                   ")";
        abandon();
    }
}

void ModalScript::abandon() {
    steps_.clear();
    constexpr int kMostNestedWindows = 10;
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

void closeWindow(QWidget& window) {
    window.close();
}

}  // namespace windowtest
