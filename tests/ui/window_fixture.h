#pragma once

// Window tests against virtual tokens: plugs tokens into the sandbox readers (reader i holds
// token number i), opens the real main window and finds its controls by name. Message boxes
// are recorded and answered OK unless a test says otherwise; the store's lines are discarded.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "tests/support/token_rig.h"
#include "ui/Unit1.h"
#include "ui/framework/message_box.h"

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

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs the token into the next free reader.
    emulator::VirtualToken& plug(emulator::TokenState state);
    // Pulls the token out of its reader; it keeps its state for the checks.
    void pull(int reader) { tokens_.at(reader)->pull(); }
    // Puts another token into the reader in place of the one there, which is pulled out first
    // and stays reachable through the reference the test holds.
    emulator::VirtualToken& swapIn(int reader, emulator::TokenState state);
    emulator::VirtualToken& token(int number) { return tokens_.at(number)->token(); }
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

    Gui::MessageBoxRecorder boxes;

  private:
    std::vector<std::unique_ptr<rig::PluggedToken>> tokens_;
    std::vector<std::unique_ptr<rig::PluggedToken>> swappedOut_;
    std::unique_ptr<TForm1> window_;
};

}  // namespace uitest
