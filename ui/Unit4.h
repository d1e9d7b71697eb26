#pragma once

// The rename dialog: shows a token's name and writes the new one.

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/framework/modal_dialog.h"

namespace Ui {
class TForm4;
}

class TForm4 : public Gui::ModalDialog {
    Q_OBJECT

  public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // Puts the token's current name into the field and shows the dialog until it closes. The
    // name is written only while the token at the slot has the ID tokenId, the one the caller
    // shows; false when another token was found there. Without tokenId (the caller shows no
    // token) nothing is checked, and the write fails on its own.
    bool showForSlot(std::uint16_t slot, std::optional<std::uint32_t> tokenId);

  private:
    void okButtonClick();

    std::unique_ptr<Ui::TForm4> ui_;
    std::uint16_t slot_ = 0;
    std::optional<std::uint32_t> tokenId_;
    bool tokenSwapped_ = false;
};
