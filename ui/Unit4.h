#pragma once

// The rename dialog: shows a token's name and writes the new one.

#include <cstdint>
#include <memory>

#include "ui/modal_dialog.h"

namespace Ui {
class TForm4;
}

class TForm4 : public Gui::ModalDialog {
    Q_OBJECT

  public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // Puts the token's current name into the field and shows the dialog until it closes.
    void showForSlot(std::uint16_t slot);

  private:
    void okButtonClick();

    std::unique_ptr<Ui::TForm4> ui_;
    std::uint16_t slot_ = 0;
};
