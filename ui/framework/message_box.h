#pragma once

// Message boxes with no owner window: modal, no icon, one OK button or OK and Cancel. An empty
// title is shown blank (X11 would put the program's name there).
//
//   if (Gui::showMessageBox(text, "Ошибка", Gui::Buttons::OkCancel) == Gui::kIdOk) ...
//
// Tests answer in advance and read back what was shown:
//
//   Gui::MessageBoxRecorder boxes;      // while it lives no box appears on the screen
//   boxes.answerNext(Gui::kIdCancel);   // answers are used in order; then every box gets OK
//   ...
//   boxes.shown()[0].text / .title / .buttons

#include <QString>
#include <deque>
#include <vector>

namespace Gui {

// The answers a box can give, as the windows compare them.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

enum class Buttons { Ok, OkCancel };

// Shows the box and returns kIdOk or kIdCancel (closing the box otherwise counts as Cancel
// for OK and Cancel, as OK for a single OK button).
int showMessageBox(const QString& text, const QString& title, Buttons buttons);

struct ShownMessage {
    QString text;
    QString title;
    Buttons buttons;
};

// Replaces the boxes by recorded, pre-answered ones for as long as it lives.
class MessageBoxRecorder {
  public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void answerNext(int answer) { answers_.push_back(answer); }
    const std::vector<ShownMessage>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

  private:
    friend int showMessageBox(const QString&, const QString&, Buttons);
    int record(const QString& text, const QString& title, Buttons buttons);

    std::deque<int> answers_;
    std::vector<ShownMessage> shown_;
};

}  // namespace Gui
