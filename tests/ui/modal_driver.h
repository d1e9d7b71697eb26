#pragma once

// Drives modal windows from the test: the action runs once the next modal window is open.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace uitest {

// Runs action(window) as soon as a modal window is active (checked every few ms, at most
// ~5 s); with no window by then it does nothing, so the test fails on its own checks.
inline void whenModalOpens(std::function<void(QWidget*)> action, int triesLeft = 1000) {
    QTimer::singleShot(5, [action = std::move(action), triesLeft] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            action(window);
        } else if (triesLeft > 0) {
            whenModalOpens(action, triesLeft - 1);
        }
    });
}

}  // namespace uitest
