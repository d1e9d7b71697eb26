#pragma once

// The general error display: what the user sees of a failure that no handler dealt with.
//
//   Gui::showEscapedError(std::current_exception());   // inside a catch (...)
//   Gui::runGuarded([&] { ... });                       // runs, shows whatever escapes
//
// It is a message box titled "Ошибка" (recorded by Gui::MessageBoxRecorder in tests). A token
// store failure is shown with a fixed text and its code, never with the store's own message;
// any other exception with its own text.

#include <QString>
#include <exception>
#include <utility>

namespace Gui {

// The text the general error display shows for a failure.
QString describeFailure(const std::exception_ptr& failure);

// Shows the failure; never throws.
void showEscapedError(const std::exception_ptr& failure) noexcept;

// Runs the action; a failure that leaves it is shown and goes no further.
template <typename Action>
void runGuarded(Action&& action) noexcept {
    try {
        std::forward<Action>(action)();
    } catch (...) {
        showEscapedError(std::current_exception());
    }
}

// A slot for connect() that runs a member function inside runGuarded, so that no failure
// unwinds through Qt:  connect(button, &QPushButton::clicked, this, Gui::guarded(this,
// &TForm1::reset));
template <typename Window>
auto guarded(Window* window, void (Window::*handler)()) {
    return [window, handler] { runGuarded([&] { (window->*handler)(); }); };
}

}  // namespace Gui
