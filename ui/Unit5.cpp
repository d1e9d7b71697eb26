#include "ui/Unit5.h"

#include <string>

#include "store/administration.h"
#include "store/enumeration.h"
#include "store/failures.h"
#include "store/session.h"
#include "ui/cp1251_validator.h"
#include "ui/error_display.h"
#include "ui/message_box.h"
#include "ui/pointer_override.h"
#include "ui/window_texts.h"
#include "ui_Unit5.h"

TForm5::TForm5(QWidget* parent) : Gui::ModalDialog(parent), ui_(std::make_unique<Ui::TForm5>()) {
    ui_->setupUi(this);
    ui_->pinCode->setValidator(new Cp1251Validator(ui_->pinCode));
    connect(ui_->okButton, &QPushButton::clicked, this, Gui::guarded(this, &TForm5::okButtonClick));
}

TForm5::~TForm5() = default;

void TForm5::showForSlot(std::uint16_t slot) {
    slot_ = slot;
    {
        const Gui::BusyPointer busy;
        const std::uint32_t id = ReadTokenId(slot_);
        const QString name = QString::fromStdString(ReadTokenName(slot_));
        ui_->slotInfo->setText(WindowTexts::tokenIdentityLine(id, name));
    }
    showModal();
}

// A refused PIN and a failed logout after formatting keep the dialog open; other failures go
// to the general error display.
void TForm5::okButtonClick() {
    const std::string pin = ui_->pinCode->text().toStdString();
    try {
        const Gui::BusyPointer busy;
        FormatToken(pin.data(), pin.size(), slot_);
    } catch (const rtError& error) {
        // Refused credentials changed nothing; a failed logout after the format leaves it done.
        if (error.code == failure::kLoginRefused.code) {
            Gui::showMessageBox(WindowTexts::kWrongPin, WindowTexts::kErrorTitle, Gui::Buttons::Ok);
            return;
        }
        if (error.code == failure::kResetFailed.code) return;
        throw;
    }
    setModalResult(Gui::kModalOk);
}
