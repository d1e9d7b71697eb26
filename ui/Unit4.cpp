#include "ui/Unit4.h"

#include <algorithm>

#include "store/administration.h"
#include "ui/cp1251_validator.h"
#include "ui/framework/error_display.h"
#include "ui/framework/operation_bracket.h"
#include "ui/framework/pointer_override.h"
#include "ui/framework/token_check.h"
#include "ui/logic/window_texts.h"
#include "ui_Unit4.h"

TForm4::TForm4(QWidget* parent) : Gui::ModalDialog(parent), ui_(std::make_unique<Ui::TForm4>()) {
    ui_->setupUi(this);
    ui_->nameEdit->setMaxLength(static_cast<int>(kMaxTokenNameBytes));
    ui_->nameEdit->setValidator(new Cp1251Validator(ui_->nameEdit));
    connect(ui_->okButton, &QPushButton::clicked, this, Gui::guarded(this, &TForm4::okButtonClick));
}

TForm4::~TForm4() = default;

bool TForm4::showForSlot(std::uint16_t slot, std::optional<std::uint32_t> tokenId) {
    slot_ = slot;
    tokenId_ = tokenId;
    tokenSwapped_ = false;
    try {
        const Gui::BusyPointer busy;
        const QString name = QString::fromStdString(ReadTokenName(slot_));
        // A longer name written by other means is shown whole; typing stays limited.
        ui_->nameEdit->setMaxLength(
            std::max(static_cast<int>(kMaxTokenNameBytes), static_cast<int>(name.size())));
        ui_->nameEdit->setText(name);
    } catch (...) {
        // An unreadable name leaves the field empty.
    }
    showModal();
    return !tokenSwapped_;
}

// A failed write shows nothing and leaves the dialog disabled: it can only be closed. Another
// token at the slot is not renamed: the dialog closes, and the caller refreshes its lists.
void TForm4::okButtonClick() {
    if (tokenId_ && !Gui::confirmShownToken(slot_, tokenId_, WindowTexts::kTokenListStale)) {
        tokenSwapped_ = true;
        setModalResult(Gui::kModalCancel);
        return;
    }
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
