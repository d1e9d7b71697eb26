#pragma once

// The administrator PIN dialog: formats a token with a typed administrator PIN.

#include <cstdint>
#include <memory>

#include "ui/framework/modal_dialog.h"

namespace Ui {
class TForm5;
}

class TForm5 : public Gui::ModalDialog {
    Q_OBJECT

  public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // Shows the token's identity line (read without login, as the token list reads it) and
    // the dialog until it closes. A failure to read the identity leaves before the dialog is
    // shown. The token is formatted only while the token at the slot has the ID shown.
    void showForSlot(std::uint16_t slot);

  private:
    void okButtonClick();

    std::unique_ptr<Ui::TForm5> ui_;
    std::uint16_t slot_ = 0;
    std::uint32_t tokenId_ = 0;
};
