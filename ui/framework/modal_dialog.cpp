/*
 * Base for modal dialogs whose result comes from setModalResult rather than exec, and where Enter
 * and Esc press only the buttons chosen for them.
 */
#include "ui/framework/modal_dialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "ui/framework/pointer_override.h"

namespace Gui {

ModalDialog::ModalDialog(QWidget* parent) : QDialog(parent) {}

ModalDialog::~ModalDialog() = default;

int ModalDialog::showModal() {
    // QDialog would otherwise make the focused button press on Enter.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(button == defaultButton_);
    }
    // Reset before each showing, so a window closed by its frame, without setModalResult, returns
    // Cancel.
    modalResult_ = kModalCancel;
    const NormalPointer normalPointer;
    exec();
    return modalResult_;
}

void ModalDialog::setModalResult(int result) {
    modalResult_ = result;
    done(result);
}

void ModalDialog::setDefaultButton(QPushButton* button) {
    defaultButton_ = button;
}

void ModalDialog::setCancelButton(QPushButton* button) {
    cancelButton_ = button;
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A disabled or deleted button is not pressed, since the QPointer becomes null when
            // the button is deleted; the key is consumed either way.
            if (defaultButton_ && defaultButton_->isEnabled()) defaultButton_->click();
            return;
        case Qt::Key_Escape:
            if (cancelButton_ && cancelButton_->isEnabled()) cancelButton_->click();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace Gui
