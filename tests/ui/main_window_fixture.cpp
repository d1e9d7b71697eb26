/*
 * Builds the emulated tokens and the keystrokes that the window tests use, and implements the
 * main-window fixture. readyToken and cp1251 convert UTF-8 text to the Windows-1251 bytes a token
 * holds, and typeText sends one key press and release per character. failLogoutAfterFormat
 * installs an answer rewrite that keeps state between commands. MainWindowTest owns the main
 * window and destroys it before the base fixture's teardown.
 */
#include "tests/ui/main_window_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "store/text_codec.h"

namespace uitest {

emulator::TokenState readyToken(std::uint32_t id, const std::string& name,
                                const std::map<std::uint16_t, std::vector<std::uint16_t>>& boards) {
    std::map<std::uint16_t, std::map<std::uint16_t, emulator::Bytes>> contents;
    for (const auto& [board, sensors] : boards) {
        // contents[board] creates the board even when its sensor list is empty, so a board with no
        // sensors still exists on the token.
        auto& files = contents[board];
        for (const std::uint16_t sensor : sensors) {
            // Every sensor gets a zero-filled record of kSensorRecordSize bytes.
            files[sensor] = emulator::Bytes(emulator::kSensorRecordSize, 0);
        }
    }
    // value() throws when the name cannot be converted, which fails the calling test.
    const std::string stored = Utf8ToCp1251(name).value();
    return emulator::TokenState::ready(id, stored, contents);
}

emulator::Bytes cp1251(const QString& text) {
    const std::string bytes = Utf8ToCp1251(text.toStdString()).value();
    return emulator::Bytes(bytes.begin(), bytes.end());
}

void typeText(QWidget* widget, const QString& text) {
    // Splitting by UCS-4 code point makes an emoji one key event, not two surrogate halves.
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
    // A token without this file yields empty bytes rather than an error.
    return token.fileContents({0x0000, 0x0000, 0x1000}).value_or(emulator::Bytes{});
}

void failLogoutAfterFormat(emulator::VirtualToken& token) {
    // The format procedure's own logout comes first and is ignored by it; the store's follows.
    token.rewriteAnswers(
        [logoutsToFail = 0](const emulator::Bytes& command,
                            const emulator::Bytes&) mutable -> std::optional<emulator::Bytes> {
            const bool startsWith80 = command.size() >= 2 && command[0] == 0x80;
            // Command 80 7B arms two refusals. The next two commands starting 80 40 get 6F 00, and
            // later ones pass again.
            if (startsWith80 && command[1] == 0x7B) {
                logoutsToFail = 2;
            } else if (logoutsToFail > 0 && startsWith80 && command[1] == 0x40) {
                --logoutsToFail;
                return emulator::Bytes{0x6F, 0x00};
            }
            return std::nullopt;
        });
}

void MainWindowTest::TearDown() {
    // The window is destroyed before the base teardown pulls the tokens out.
    window_.reset();
    windowtest::WindowTest::TearDown();
}

TForm1& MainWindowTest::openMainWindow() {
    window_ = std::make_unique<TForm1>();
    window_->show();
    return *window_;
}

QStringList MainWindowTest::boardEntries() {
    QStringList entries;
    for (int row = 0; row < boardsList()->count(); ++row) {
        entries.append(boardsList()->item(row)->text());
    }
    return entries;
}

void MainWindowTest::chooseSlot(int slot) {
    slotsList()->setCurrentIndex(slot);
    // setCurrentIndex does not emit activated, which Qt sends only for user interaction, so the
    // signal is emitted by hand.
    emit slotsList()->activated(slot);
}

}  // namespace uitest
