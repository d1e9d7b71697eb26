#pragma once

// Base of every modal window. Derive from it instead of QDialog:
//
//   class TForm4 : public Gui::ModalDialog { ... };
//   int result = showModal();          // returns when the window closes
//   setModalResult(Gui::kModalOk);     // closes it with that result
//
// Results: kModalOk (1), kModalCancel (2); closing by the frame gives kModalCancel. Enter
// presses only the button given to setDefaultButton and Esc only the one given to
// setCancelButton; without them the keys do nothing (no button becomes a default on its own).
// While the window is open the pointer is the normal one, also inside a busy operation.

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace Gui {

constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

class ModalDialog : public QDialog {
    Q_OBJECT

  public:
    explicit ModalDialog(QWidget* parent = nullptr);
    ~ModalDialog() override;

    // Shows the window modally; returns its modal result when it closes.
    int showModal();
    // Closes the window with the given result.
    void setModalResult(int result);
    int modalResult() const { return modalResult_; }

    void setDefaultButton(QPushButton* button);
    void setCancelButton(QPushButton* button);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int modalResult_ = kModalCancel;
    QPointer<QPushButton> defaultButton_;
    QPointer<QPushButton> cancelButton_;
};

}  // namespace Gui
