#pragma once

// Where a window's keyboard focus is, and the keys that move it to another control. After an
// operation a window gives the focus back to the control that had it, so a test that knows
// which control it last used knows where the focus is.

#include <string>
#include <vector>

namespace e2e {

class FocusOrder {
  public:
    // The window's controls in focus order; the focus starts on `current`.
    FocusOrder(std::vector<std::string> order, std::string current);

    // Tab or Shift+Tab keys from the current control to `control`, passing by the disabled
    // ones (Tab skips them); the focus is then taken to be there.
    std::vector<std::string> keysTo(const std::string& control,
                                    const std::vector<std::string>& disabled = {});
    // The program has moved the focus to `control` by itself.
    void assume(const std::string& control);
    const std::string& current() const { return current_; }

  private:
    std::size_t position(const std::string& control) const;

    std::vector<std::string> order_;
    std::string current_;
};

}  // namespace e2e
