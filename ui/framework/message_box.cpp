/*
 * Shows a modal message box with no owner, or, while a MessageBoxRecorder lives, records the
 * request and returns the next queued answer.
 */
#include "ui/framework/message_box.h"

#include <QMessageBox>

#include "ui/framework/pointer_override.h"

namespace Gui {
namespace {

// The most recently constructed recorder; its destructor clears this only when no later recorder
// has replaced it.
MessageBoxRecorder* activeRecorder = nullptr;

}  // namespace

MessageBoxRecorder::MessageBoxRecorder() {
    activeRecorder = this;
}

MessageBoxRecorder::~MessageBoxRecorder() {
    if (activeRecorder == this) activeRecorder = nullptr;
}

int MessageBoxRecorder::record(const QString& text, const QString& title, Buttons buttons) {
    shown_.push_back({text, title, buttons});
    // With no queued answer, the box counts as answered OK.
    if (answers_.empty()) return kIdOk;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

int showMessageBox(const QString& text, const QString& title, Buttons buttons) {
    if (activeRecorder != nullptr) return activeRecorder->record(text, title, buttons);

    // X11 platforms show the program's name in place of an empty title; a blank is the
    // nearest to no title they allow.
    QMessageBox box(
        QMessageBox::NoIcon, title.isEmpty() ? QStringLiteral(" ") : title, text,
        buttons == Buttons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(buttons == Buttons::OkCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    const NormalPointer normalPointer;
    const int answer = box.exec();
    // A box with a single OK button reports OK however it was closed.
    if (buttons == Buttons::Ok) return kIdOk;
    // In an OK and Cancel box, any close other than OK, such as Esc or the frame, counts as
    // Cancel.
    return answer == QMessageBox::Ok ? kIdOk : kIdCancel;
}

}  // namespace Gui
