#pragma once

// A virtual token with boards plugged into sandbox reader 0, the message boxes and file
// dialogs answered in advance and recorded, and what reached the token read back from it.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/types.h"
#include "sensors/records/sensor_record.h"
#include "tests/support/token_rig.h"
#include "ui/framework/file_dialog.h"
#include "ui/framework/message_box.h"

// Texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace windowtest {

inline constexpr std::uint32_t kTokenId = 0x0A0B0C0D;
inline constexpr char kTokenName[] = "Bench";
inline constexpr std::uint16_t kSlot = 0;
inline constexpr std::uint16_t kBoard = 5;

using Sensors = std::map<std::uint16_t, emulator::Bytes>;
using Boards = std::map<std::uint16_t, Sensors>;

emulator::Bytes bytesOf(const SensorRecord& record);
SensorRecord recordOf(const emulator::Bytes& bytes);
// 340 bytes in which every word differs from its neighbours.
SensorRecord patternRecord(std::uint32_t seed);

// A token formatted by this program, named kTokenName, with the given boards.
emulator::TokenState boardToken(const Boards& boards, std::uint32_t id = kTokenId);

// Commands of the journal that change files: CREATE FILE, DELETE FILE, UPDATE BINARY.
std::vector<emulator::Bytes> fileChanges(const std::vector<emulator::JournalEntry>& journal);

// The text and title of each box shown, "title|text".
std::vector<QString> shownBoxes(const Gui::MessageBoxRecorder& boxes);

class WindowTest : public ::testing::Test {
  protected:
    // Plugs a token into reader `reader` (pulling out what was there).
    rig::PluggedToken& plug(emulator::TokenState state, int reader = 0);
    rig::PluggedToken& token(int reader = 0) { return *tokens_.at(reader); }
    void unplug(int reader = 0) { tokens_.erase(reader); }
    std::optional<emulator::Bytes> sensorFile(std::uint16_t sensor, std::uint16_t board = kBoard,
                                              int reader = 0);
    // A file name in a directory of the test's own, removed afterwards.
    QString tempFile(const QString& name) const;

    Gui::MessageBoxRecorder boxes_;
    Gui::FileDialogRecorder files_;

  private:
    std::map<int, std::unique_ptr<rig::PluggedToken>> tokens_;
    QTemporaryDir directory_;
};

}  // namespace windowtest
