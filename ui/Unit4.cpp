#include "ui/Unit4.h"

#include "store/administration.h"
#include "ui/cp1251_validator.h"
#include "ui/error_display.h"
#include "ui/operation_bracket.h"
#include "ui/pointer_override.h"
#include "ui_Unit4.h"

TForm4::TForm4(QWidget* parent) : Gui::ModalDialog(parent), ui_(std::make_unique<Ui::TForm4>()) {
    ui_->setupUi(this);
    ui_->nameEdit->setMaxLength(static_cast<int>(kMaxTokenNameBytes));
    ui_->nameEdit->setValidator(new Cp1251Validator(ui_->nameEdit));
    connect(ui_->okButton, &QPushButton::clicked, this, Gui::guarded(this, &TForm4::okButtonClick));
}

TForm4::~TForm4() = default;

void TForm4::showForSlot(std::uint16_t slot) {
    slot_ = slot;
    try {
        const Gui::BusyPointer busy;
        ui_->nameEdit->setText(QString::fromStdString(ReadTokenName(slot_)));
    } catch (...) {
        // An unreadable name leaves the field empty.
    }
    showModal();
}

// A failed write shows nothing and leaves the dialog disabled: it can only be closed.
void TForm4::okButtonClick() {
    Gui::setControlsEnabled(this, false);
    try {
        const Gui::BusyPointer busy;
        WriteTokenName(ui_->nameEdit->text().toStdString(), slot_);
    } catch (...) {
        return;
    }
    setModalResult(Gui::kModalOk);
    Gui::setControlsEnabled(this, true);
}
