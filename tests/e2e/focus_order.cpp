/*
 * Tracks which control of a window holds the keyboard focus and turns a move to another control
 * into the Tab or shift+Tab presses that reach it. The constructor and assume throw
 * std::invalid_argument for a name not in the tab order. keysTo computes the presses and then
 * takes the target as the current control, so its keys must really be sent before the next call.
 */
#include "tests/e2e/focus_order.h"

#include <algorithm>
#include <stdexcept>

namespace e2e {

FocusOrder::FocusOrder(std::vector<std::string> order, std::string current)
    : order_(std::move(order)), current_(std::move(current)) {
    // Called only for its check: an unknown starting control throws here.
    position(current_);
}

std::size_t FocusOrder::position(const std::string& control) const {
    const auto found = std::find(order_.begin(), order_.end(), control);
    if (found == order_.end()) throw std::invalid_argument("no control " + control);
    return static_cast<std::size_t>(found - order_.begin());
}

std::vector<std::string> FocusOrder::keysTo(const std::string& control,
                                            const std::vector<std::string>& disabled) {
    const std::size_t from = position(current_);
    const std::size_t to = position(control);
    const auto isDisabled = [&](std::size_t i) {
        return std::find(disabled.begin(), disabled.end(), order_[i]) != disabled.end();
    };
    std::vector<std::string> keys;
    // From equal positions the loop runs no step and no key is pressed. Order a,b,c,d with b
    // disabled: a to d passes b, c, d and gives two Tabs; d to a counts c, b, a and gives two
    // shift+Tabs.
    for (std::size_t i = std::min(from, to) + 1; i <= std::max(from, to); ++i) {
        // Stepping back, the control left behind counts; stepping on, the one reached.
        const std::size_t passed = to > from ? i : i - 1;
        // The target always gets its key, even when it is listed as disabled.
        if (!isDisabled(passed) || passed == to) keys.push_back(to > from ? "Tab" : "shift+Tab");
    }
    current_ = control;
    return keys;
}

void FocusOrder::assume(const std::string& control) {
    position(control);
    current_ = control;
}

}  // namespace e2e
