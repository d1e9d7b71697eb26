// The main window when the token list cannot be read at all: pcsc-lite is pointed at no
// resource manager before any PC/SC call, so this is a program of its own.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>

#include "store/session.h"
#include "ui/Unit1.h"
#include "ui/framework/message_box.h"

namespace {

TEST(MainWindowNoService, TokenListFailureIsSilentAndCountsAsNoToken) {
    ASSERT_EQ(setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm", 1), 0);
    SetDiagnosticStreams(nullptr, nullptr);
    Gui::MessageBoxRecorder boxes;
    TForm1 window;
    window.show();
    window.findChild<QPushButton*>("refresh")->click();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(window.findChild<QComboBox*>("slotsList")->count(), 0);
    EXPECT_EQ(window.findChild<QListWidget*>("boardsList")->count(), 0);
    EXPECT_EQ(window.findChild<QLabel*>("slotInfo")->text(), "Токены не найдены");
    EXPECT_FALSE(window.findChild<QPushButton*>("edit")->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>("formatButton")->isEnabled());
}

}  // namespace
