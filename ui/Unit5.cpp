#include "ui/Unit5.h"

#include <string>

#include "store/administration.h"
#include "store/enumeration.h"
#include "store/failures.h"
#include "store/session.h"
#include "ui/cp1251_validator.h"
#include "ui/framework/error_display.h"
#include "ui/framework/message_box.h"
#include "ui/framework/pointer_override.h"
#include "ui/framework/token_check.h"
#include "ui/logic/window_texts.h"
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
        // Without a login: a token that refuses the program's user password still shows.
        const ListedToken token = ReadTokenIdentity(slot_);
        tokenId_ = token.id.value_or(0);
        ui_->slotInfo->setText(
            WindowTexts::tokenIdentityLine(tokenId_, QString::fromStdString(token.name)));
    }
    showModal();
}

// A refused PIN and a failed logout after formatting keep the dialog open; other failures go
// to the general error display. Another token at the slot is not formatted: the dialog
// closes, and the caller refreshes its lists.
void TForm5::okButtonClick() {
    const std::string pin = ui_->pinCode->text().toStdString();
    try {
        const Gui::BusyPointer busy;
        if (!Gui::confirmShownToken(slot_, tokenId_, WindowTexts::kTokenListStale)) {
            setModalResult(Gui::kModalCancel);
            return;
        }
        FormatToken(pin.data(), pin.size(), slot_);
    } catch (const rtError& error) {
        // Refused credentials changed nothing; a failed logout after the format leaves it done.
        if (error.code == failure::kLoginRefused.code) {
            Gui::showMessageBox(WindowTexts::wrongPinText(error.status), WindowTexts::kErrorTitle,
                                Gui::Buttons::Ok);
            return;
        }
        if (error.code == failure::kResetFailed.code) return;
        throw;
    }
    setModalResult(Gui::kModalOk);
}
