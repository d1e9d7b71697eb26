// The rename and PIN dialogs on their own: field limits, masking, and their token flows.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "store/session.h"
#include "tests/support/modal_script.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"

namespace uitest {
namespace {

using emulator::Bytes;
using emulator::TokenState;
using windowtest::WindowTest;

// A ready token whose administrator PIN is neither the program's nor the factory's.
TokenState tokenWithOwnAdminPin(std::uint32_t id, const QString& pin) {
    // Board 6 is created with no sensors and serves as a marker: the PIN tests check
    // token.exists({6}) to see whether the token's contents survived the dialog.
    TokenState state = readyToken(id, "Свой", {{6, {}}});
    // Replacing the administrator PIN with Windows-1251 bytes of `pin` makes the program's stored
    // PIN fail, so the dialog must rely on what the user types.
    state.pins[emulator::kAdminPin].value = cp1251(pin);
    return state;
}

// Each case types into an emptied field key by key. The name field keeps 29 of 30 characters and
// the PIN field 16 of 17. Characters outside Windows-1251, such as the CJK character and the
// emoji, are dropped, while Cyrillic, № and € stay.
TEST(DialogFields, LimitsAndCharacters) {
    struct Case {
        const char* field;
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {"nameEdit", QString(30, 'a'), QString(29, 'a')},
        {"nameEdit", "Имя №1 €", "Имя №1 €"},
        {"nameEdit", "A中B😀C", "ABC"},
        {"pinCode", QString(17, '7'), QString(16, '7')},
        {"pinCode", "Пин中", "Пин"},
    };
    TForm4 rename;
    TForm5 pin;
    for (const Case& c : cases) {
        // A case names its field only by object name, so the rename dialog is searched first and
        // the PIN dialog only when the field is not found there.
        auto* field = rename.findChild<QLineEdit*>(c.field);
        if (field == nullptr) field = pin.findChild<QLineEdit*>(c.field);
        ASSERT_NE(field, nullptr);
        // The same two dialogs serve every case, so each field is cleared before the case types
        // into it.
        field->clear();
        typeText(field, c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.field << " " << c.typed.toStdString();
    }
    // The PIN field masks its input: displayText() shows one asterisk per character while text()
    // keeps the real characters.
    auto* pinCode = pin.findChild<QLineEdit*>("pinCode");
    pinCode->setText("abcd");
    EXPECT_EQ(pinCode->displayText(), "****");
}

TEST(DialogFields, CaptionsAndTexts) {
    TForm4 rename;
    TForm5 pin;
    // The rename dialog's title stays the bare form name, while the PIN dialog has a real caption.
    EXPECT_EQ(rename.windowTitle(), "Form4");
    EXPECT_EQ(rename.findChild<QLabel*>("Label1")->text(), "Новое имя токена");
    EXPECT_EQ(rename.findChild<QPushButton*>("okButton")->text(), "Ok");
    EXPECT_EQ(pin.windowTitle(), "Пин-код");
    EXPECT_EQ(pin.findChild<QLabel*>("Label1")->text(),
              "Введите пин-код Администратора для токена :");
    EXPECT_EQ(pin.findChild<QPushButton*>("okButton")->text(), "Ok");
}

// Each case plugs token 0x61 with the given name and opens the rename dialog for slot 0. It
// records what the name field shows first, runs the case's action, then compares the name file
// either with its bytes from before or with a freshly built name file.
TEST_F(WindowTest, RenameDialog) {
    struct Case {
        const char* what;
        QString name;  // empty: no name file
        QString shown;
        std::function<void(QWidget*)> act;
        bool written;
        QString nameAfter;
    };
    // Returns an action that replaces the field's text and clicks Ok; with "" it submits an empty
    // name.
    const auto typeAndPress = [](QString text) {
        return [text](QWidget* dialog) {
            auto* nameEdit = dialog->findChild<QLineEdit*>("nameEdit");
            nameEdit->clear();
            typeText(nameEdit, text);
            dialog->findChild<QPushButton*>("okButton")->click();
        };
    };
    // Return goes first to the field and then to the Ok button. The case expects nothing to be
    // written, so the dialog is closed afterwards if Enter left it open.
    const auto typeAndEnter = [](QWidget* dialog) {
        auto* nameEdit = dialog->findChild<QLineEdit*>("nameEdit");
        typeText(nameEdit, "X");
        for (QWidget* target :
             {static_cast<QWidget*>(nameEdit),
              static_cast<QWidget*>(dialog->findChild<QPushButton*>("okButton"))}) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
        }
        if (dialog->isVisible()) dialog->close();
    };
    // A name of 30 characters (written by other means) is shown whole; typing adds nothing.
    const auto typeOneMore = [](QWidget* dialog) {
        auto* nameEdit = dialog->findChild<QLineEdit*>("nameEdit");
        // Moves the cursor to the end without selecting, so the typed Y would be appended rather
        // than replace a selection.
        nameEdit->end(false);
        typeText(nameEdit, "Y");
        // The field already holds 30 characters, more than the 29 a user can type, so the extra
        // key is refused.
        EXPECT_EQ(nameEdit->text(), QString(30, 'n'));
        dialog->close();
    };
    // A token with no name file shows "<Unnamed>". An empty typed name is still written, as a name
    // file holding an empty name, rather than being skipped.
    const Case cases[] = {
        {"unnamed token", "", "<Unnamed>", [](QWidget* d) { d->close(); }, false, ""},
        {"30 characters", QString(30, 'n'), QString(30, 'n'), typeOneMore, false, ""},
        {"empty name", "Old", "Old", typeAndPress(""), true, ""},
        {"Enter does not press Ok", "Old", "Old", typeAndEnter, false, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The token is plugged again with the same id in every case; TearDown at the end of the
        // iteration pulls it out, so each case starts from a fresh token.
        emulator::VirtualToken& token = plug(readyToken(0x61, c.name.toStdString(), {}));
        // Captured before the dialog opens, so the cases that write nothing can be compared byte
        // for byte.
        const Bytes before = nameFileOf(token);
        TForm4 dialog;
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        QString shown;
        // The callback gets the dialog window while showForSlot is still running it modally; this
        // is the only point where the field can be read and driven.
        driver.onNext([&](QWidget* window) {
            shown = window->findChild<QLineEdit*>("nameEdit")->text();
            c.act(window);
        });
        // Returns only after the modal run ends, so every check below sees the final state.
        dialog.showForSlot(0, 0x61);
        EXPECT_EQ(shown, c.shown);
        // The expected name is converted to Windows-1251 first, because nameFileContents builds
        // the file from token bytes.
        const Bytes nameAfter = cp1251(c.nameAfter);
        EXPECT_EQ(
            nameFileOf(token),
            c.written ? emulator::nameFileContents({nameAfter.begin(), nameAfter.end()}) : before);
        // No case may show a box, not even an empty or unchanged name.
        EXPECT_TRUE(boxes.shown().empty());
        TearDown();
    }
}

// A refused write shows nothing and leaves the dialog open with its controls disabled.
TEST_F(WindowTest, RenameDialogWriteRefused) {
    emulator::VirtualToken& token = plug(readyToken(0x61, "Old", {}));
    // A returned value replaces the token's answer and nullopt leaves the emulator's own answer.
    // Here only a command whose second byte is 0xD6, the write in this test, gets 6A 84.
    token.rewriteAnswers([](const Bytes& command, const Bytes&) -> std::optional<Bytes> {
        if (command.size() >= 2 && command[1] == 0xD6) return Bytes{0x6A, 0x84};
        return std::nullopt;
    });
    TForm4 dialog;
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    bool openAndDisabled = false;
    driver.onNext([&](QWidget* window) {
        window->findChild<QPushButton*>("okButton")->click();
        // Read right after the click: the dialog must still be visible, with both its name field
        // and its Ok button disabled.
        openAndDisabled = window->isVisible() &&
                          !window->findChild<QLineEdit*>("nameEdit")->isEnabled() &&
                          !window->findChild<QPushButton*>("okButton")->isEnabled();
        window->close();
    });
    dialog.showForSlot(0, 0x61);
    EXPECT_TRUE(openAndDisabled);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(WindowTest, PinDialogIdentityLine) {
    // Id 0xFF is expected as eight hex digits with a 0x prefix, followed by the name: "0x000000FF
    // Склад".
    plug(readyToken(0xFF, "Склад", {}));
    TForm5 dialog;
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    QString line;
    driver.onNext([&](QWidget* window) {
        line = window->findChild<QLabel*>("slotInfo")->text();
        window->close();
    });
    dialog.showForSlot(0);
    EXPECT_EQ(line, "0x000000FF Склад");
}

// A wrong PIN shows one box and keeps both the dialog and the typed text. The right PIN then
// closes the dialog with Ok, removes board 6 and sets the administrator PIN to the program's own.
TEST_F(WindowTest, PinDialogWrongThenRightPin) {
    emulator::VirtualToken& token = plug(tokenWithOwnAdminPin(0x71, "Пин-7"));
    TForm5 dialog;
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    QString keptAfterWrong;
    bool openAfterWrong = false;
    driver.onNext([&](QWidget* window) {
        auto* pinCode = window->findChild<QLineEdit*>("pinCode");
        auto* ok = window->findChild<QPushButton*>("okButton");
        typeText(pinCode, "неверный");
        ok->click();
        openAfterWrong = window->isVisible();
        keptAfterWrong = pinCode->text();
        pinCode->clear();
        typeText(pinCode, "Пин-7");
        ok->click();
    });
    dialog.showForSlot(0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // One wrong try out of ten leaves nine.
    EXPECT_EQ(boxes.shown()[0].text, "Неверный пин-код!\nОсталось попыток: 9");
    EXPECT_EQ(boxes.shown()[0].title, "Ошибка");
    EXPECT_TRUE(openAfterWrong);
    EXPECT_EQ(keptAfterWrong, "неверный");
    EXPECT_EQ(dialog.modalResult(), Gui::kModalOk);
    // Board 6 is gone once the right PIN was accepted.
    EXPECT_FALSE(token.exists({6}));
    EXPECT_EQ(token.state().pins.at(emulator::kAdminPin).value,
              cp1251(QString::fromLatin1(emulator::kProgramAdminPin)));
}

// An empty PIN tries the program's own credentials again.
TEST_F(WindowTest, PinDialogEmptyPin) {
    emulator::VirtualToken& token = plug(tokenWithOwnAdminPin(0x72, "secret"));
    TForm5 dialog;
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    driver.onNext([&](QWidget* window) {
        // Clearing the journal here limits the scan below to commands sent after Ok was clicked.
        token.clearJournal();
        window->findChild<QPushButton*>("okButton")->click();
        window->close();
    });
    dialog.showForSlot(0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The program's password, then the factory PIN: two tries gone.
    EXPECT_EQ(boxes.shown()[0].text, "Неверный пин-код!\nОсталось попыток: 8");
    bool triedProgramPin = false;
    const Bytes programPin = cp1251(QString::fromLatin1(emulator::kProgramAdminPin));
    for (const emulator::JournalEntry& entry : token.journal()) {
        const Bytes& c = entry.command;
        // A command matches when its second byte is 0x20 and it is exactly five header bytes
        // followed by the program's PIN. For an n-byte PIN that means a command 5 + n bytes long,
        // with the PIN starting at index 5.
        if (c.size() == 5 + programPin.size() && c[1] == 0x20 &&
            std::equal(programPin.begin(), programPin.end(), c.begin() + 5)) {
            triedProgramPin = true;
        }
    }
    EXPECT_TRUE(triedProgramPin);
    // No PIN was accepted, so board 6 is still there.
    EXPECT_TRUE(token.exists({6}));
}

// The tries left come from the refusal already received (63Cx); other refusals tell none.
TEST_F(WindowTest, PinDialogTellsTheTriesLeft) {
    struct Case {
        Bytes refusal;
        QString text;
    };
    // 63 C3 yields 3 tries and 63 C0 yields 0, read from the low half of the second byte. 69 83
    // and 69 82 carry no count, so only the bare message appears.
    const Case cases[] = {
        {{0x63, 0xC3}, "Неверный пин-код!\nОсталось попыток: 3"},
        {{0x63, 0xC0}, "Неверный пин-код!\nОсталось попыток: 0"},
        {{0x69, 0x83}, "Неверный пин-код!"},
        {{0x69, 0x82}, "Неверный пин-код!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        emulator::VirtualToken& token = plug(tokenWithOwnAdminPin(0x74, "secret"));
        token.rewriteAnswers([&c](const Bytes& command, const Bytes&) -> std::optional<Bytes> {
            // Only commands with second byte 0x20 and fourth byte 0x01 get the case's refusal;
            // every other command is answered normally.
            if (command.size() > 3 && command[1] == 0x20 && command[3] == 0x01) return c.refusal;
            return std::nullopt;
        });
        TForm5 dialog;
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        int logins = 0;
        driver.onNext([&](QWidget* window) {
            token.clearJournal();
            typeText(window->findChild<QLineEdit*>("pinCode"), "wrong");
            window->findChild<QPushButton*>("okButton")->click();
            for (const emulator::JournalEntry& entry : token.journal()) {
                // Counts the commands with second byte 0x20. Exactly one shows that the count
                // shown came from the refusal itself and not from a second query.
                logins += entry.command.size() > 1 && entry.command[1] == 0x20;
            }
            window->close();
        });
        dialog.showForSlot(0);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(logins, 1);  // no command to ask for the count
        // Boxes are cleared and the token pulled out, so the next case counts only its own box and
        // starts on a fresh token.
        boxes.clear();
        TearDown();
    }
}

// Failures after the PIN was accepted keep the dialog open: one the dialog does not handle goes
// to the general error display without the store's own text; a failed logout after the format
// itself shows nothing.
TEST_F(WindowTest, PinDialogFailuresAfterTheLogin) {
    struct Case {
        const char* what;
        std::function<void(emulator::VirtualToken&)> fault;
        bool errorShown;
    };
    const Case cases[] = {
        {"format refused",
         [](emulator::VirtualToken& token) {
             token.rewriteAnswers([](const Bytes& command, const Bytes&) -> std::optional<Bytes> {
                 // Only the command with bytes 80 7A at the front is refused with 6F 00;
                 // everything before it, the login included, succeeds.
                 if (command.size() >= 2 && command[0] == 0x80 && command[1] == 0x7A) {
                     return Bytes{0x6F, 0x00};
                 }
                 return std::nullopt;
             });
         },
         true},
        {"logout after the format fails", failLogoutAfterFormat, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emulator::VirtualToken& token = plug(tokenWithOwnAdminPin(0x73, "secret"));
        c.fault(token);
        // Cleared after the fault is installed, so only boxes the dialog shows are counted.
        boxes.clear();
        TForm5 dialog;
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        bool stillOpen = false;
        driver.onNext([&](QWidget* window) {
            typeText(window->findChild<QLineEdit*>("pinCode"), "secret");
            window->findChild<QPushButton*>("okButton")->click();
            stillOpen = window->isVisible();
            window->close();
        });
        dialog.showForSlot(0);
        EXPECT_TRUE(stillOpen);
        // A refused format shows exactly one box. A refused logout after the format shows none,
        // yet the dialog still stays open.
        ASSERT_EQ(boxes.shown().size(), c.errorShown ? 1u : 0u);
        if (c.errorShown) {
            EXPECT_EQ(boxes.shown()[0].title, "Ошибка");
            // The token store's own text must not leak into the general error display.
            EXPECT_FALSE(boxes.shown()[0].text.contains("Ошибка токена"));
        }
        TearDown();
    }
}

TEST_F(WindowTest, PinDialogWithNoTokenIsNotShown) {
    TForm5 dialog;
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    // With nothing plugged, showForSlot throws rtError before any window opens, so the script
    // never sees one.
    EXPECT_THROW(dialog.showForSlot(0), rtError);
    EXPECT_TRUE(driver.opened().isEmpty());
}

}  // namespace
}  // namespace uitest
