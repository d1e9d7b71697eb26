#pragma once

// The fixture of every window test: virtual tokens plugged into the sandbox readers (reader i
// holds the program's token number i), message boxes and file dialogs answered in advance and
// recorded (a box is answered OK unless the test says otherwise), and a folder of the test's
// own for files. A test that runs several cases calls TearDown() between them.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/virtual_token.h"
#include "tests/support/token_rig.h"
#include "ui/framework/file_dialog.h"
#include "ui/framework/message_box.h"

// Texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace windowtest {

// The title and text of each box shown, "title|text".
std::vector<QString> shownBoxes(const Gui::MessageBoxRecorder& boxes);

class WindowTest : public ::testing::Test {
  protected:
    // Pulls every token out.
    void TearDown() override;

    // Plugs the token into the reader in place of the one there, which is pulled out first and
    // stays reachable through the reference the test holds.
    emulator::VirtualToken& plug(emulator::TokenState state, int reader = 0);
    // Pulls the token out of its reader; it keeps its state for the checks.
    void pull(int reader = 0) { plugged_.at(reader)->pull(); }
    emulator::VirtualToken& token(int reader = 0) { return plugged_.at(reader)->token(); }
    // A folder of the test's own, removed afterwards, and a file name in it.
    QString tempFolder() const { return folder_.path(); }
    QString tempFile(const QString& name) const { return folder_.filePath(name); }

    Gui::MessageBoxRecorder boxes;
    Gui::FileDialogRecorder files;

  private:
    std::map<int, std::unique_ptr<rig::PluggedToken>> plugged_;
    // Tokens another took the place of: out of their readers, kept for the test's checks.
    std::vector<std::unique_ptr<rig::PluggedToken>> replaced_;
    QTemporaryDir folder_;
};

}  // namespace windowtest
