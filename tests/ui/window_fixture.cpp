/*
 * Provides the helpers and fixture members for window tests. They build ready tokens with
 * zero-filled sensor files, convert text to Windows-1251, type text as key events, and inspect a
 * virtual token's name file and command journal. The fixture owns the plugged tokens in a vector
 * whose index is the reader number, and owns the main window. TearDown destroys the window before
 * pulling the tokens.
 */
#include "tests/ui/window_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

#include "store/session.h"
#include "store/text_codec.h"

namespace uitest {

emulator::TokenState readyToken(std::uint32_t id, const std::string& name,
                                const std::map<std::uint16_t, std::vector<std::uint16_t>>& boards) {
    std::map<std::uint16_t, std::map<std::uint16_t, emulator::Bytes>> contents;
    for (const auto& [board, sensors] : boards) {
        // operator[] creates the board entry even when its sensor list is empty, so sensorless
        // boards still exist on the token.
        auto& files = contents[board];
        for (const std::uint16_t sensor : sensors) {
            files[sensor] = emulator::Bytes(emulator::kSensorRecordSize, 0);
        }
    }
    const std::string stored = Utf8ToCp1251(name).value();
    return emulator::TokenState::ready(id, stored, contents);
}

emulator::Bytes cp1251(const QString& text) {
    const std::string bytes = Utf8ToCp1251(text.toStdString()).value();
    return emulator::Bytes(bytes.begin(), bytes.end());
}

void typeText(QWidget* widget, const QString& text) {
    // Each code point is sent as its own press and release, so a character outside the BMP arrives
    // as one event carrying both UTF-16 halves.
    for (const uint codePoint : text.toUcs4()) {
        const QString character =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(widget, &release);
    }
}

emulator::Bytes nameFileOf(const emulator::VirtualToken& token) {
    // A missing file gives empty bytes rather than a failure.
    return token.fileContents({0x0000, 0x0000, 0x1000}).value_or(emulator::Bytes{});
}

bool received(const emulator::VirtualToken& token, std::uint8_t cla, std::uint8_t ins) {
    const auto journal = token.journal();
    return std::any_of(journal.begin(), journal.end(), [&](const emulator::JournalEntry& entry) {
        // A command shorter than two bytes cannot match; otherwise only its first two bytes are
        // compared with cla and ins.
        return entry.command.size() >= 2 && entry.command[0] == cla && entry.command[1] == ins;
    });
}

void WindowTest::SetUp() {
    SetDiagnosticStreams(nullptr, nullptr);
}

void WindowTest::TearDown() {
    // The window is destroyed first, then the tokens are pulled from the back, last plugged first.
    window_.reset();
    while (!tokens_.empty()) tokens_.pop_back();
}

emulator::VirtualToken& WindowTest::plug(emulator::TokenState state) {
    // The reader number is the vector size before the push, so the i-th token plugged lands in
    // reader i.
    const int reader = static_cast<int>(tokens_.size());
    tokens_.push_back(std::make_unique<rig::PluggedToken>(reader, std::move(state)));
    return tokens_.back()->token();
}

TForm1& WindowTest::openMainWindow() {
    window_ = std::make_unique<TForm1>();
    window_->show();
    return *window_;
}

QStringList WindowTest::boardEntries() {
    QStringList entries;
    for (int row = 0; row < boardsList()->count(); ++row) {
        entries.append(boardsList()->item(row)->text());
    }
    return entries;
}

void WindowTest::chooseSlot(int slot) {
    // Qt emits activated only on user interaction, not on setCurrentIndex, so it is emitted by
    // hand to run the window's slot change.
    slotsList()->setCurrentIndex(slot);
    emit slotsList()->activated(slot);
}

}  // namespace uitest
