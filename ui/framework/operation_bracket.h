#pragma once

// The bracket around a window's token operation: while the guard lives the window's controls
// are disabled and the pointer is busy; when it ends, on every path (also when a failure
// leaves the handler) the controls are enabled again and the window's selection rule applied.
//
//   class TForm1 : public QWidget, public Gui::BracketedWindow {
//       void disableControls() override { Gui::setControlsEnabled(this, false); }
//       void enableControls() override { Gui::setControlsEnabled(this, true); /* rule */ }
//   };
//   void TForm1::reset() { const Gui::OperationBracket bracket(*this); ... }
//
// The window is painted disabled and busy at once, before the operation goes on. Windows and
// boxes opened inside the bracket show the normal pointer. The control that had
// the keyboard focus gets it back when it is enabled again, so a keyboard user goes on where
// they were instead of starting over from the window's first control.

#include <QPointer>
#include <QWidget>
#include <optional>

#include "ui/framework/pointer_override.h"

namespace Gui {

class BracketedWindow {
  public:
    virtual ~BracketedWindow() = default;
    // Disables every control of the window.
    virtual void disableControls() = 0;
    // Enables every control of the window, then applies its selection rule.
    virtual void enableControls() = 0;
};

class OperationBracket {
  public:
    explicit OperationBracket(BracketedWindow& window);
    ~OperationBracket();
    OperationBracket(const OperationBracket&) = delete;
    OperationBracket& operator=(const OperationBracket&) = delete;

  private:
    BracketedWindow& window_;
    QPointer<QWidget> focused_;
    // Set once the controls are disabled, so that the window shows them so at once.
    std::optional<BusyPointer> busyPointer_;
};

// Enables or disables every named control inside the window (the widgets its form declares;
// Qt's own inner widgets are left to their owners, and windows it owns keep their state).
void setControlsEnabled(QWidget* window, bool enabled);

}  // namespace Gui
