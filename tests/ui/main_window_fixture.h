#pragma once

// Tests of the main window and its dialogs: tokens as the program stores them, and the real
// main window opened with its controls found by name.

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "tests/support/window_fixture.h"
#include "ui/Unit1.h"

namespace uitest {

// A ready token (the program's own PINs) named `name` (UTF-8) with the given boards, each with
// the given sensors.
emulator::TokenState readyToken(std::uint32_t id, const std::string& name,
                                const std::map<std::uint16_t, std::vector<std::uint16_t>>& boards);

// The contents of the token's name file; empty when it has none.
emulator::Bytes nameFileOf(const emulator::VirtualToken& token);

// Windows-1251 bytes of UTF-8 text, as the token holds them.
emulator::Bytes cp1251(const QString& text);

// Types the text into the widget key by key, as the user would (any characters).
void typeText(QWidget* widget, const QString& text);

// The token refuses the logout that follows the end of a format (the format itself is done).
void failLogoutAfterFormat(emulator::VirtualToken& token);

class MainWindowTest : public windowtest::WindowTest {
  protected:
    // Closes the main window, then pulls every token out.
    void TearDown() override;

    TForm1& openMainWindow();

    template <typename Control>
    Control* control(const char* name) {
        auto* found = window_->findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* slotsList() { return control<QComboBox>("slotsList"); }
    QListWidget* boardsList() { return control<QListWidget>("boardsList"); }
    QLabel* slotInfo() { return control<QLabel>("slotInfo"); }
    QLabel* vlagomerInfo() { return control<QLabel>("vlagomerInfo"); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QStringList boardEntries();
    // The user picks token `slot` in the slot list.
    void chooseSlot(int slot);

  private:
    std::unique_ptr<TForm1> window_;
};

}  // namespace uitest
