// The main window's board operations: open, add and delete a board, rename and format a token.

#include <QApplication>
#include <QLineEdit>
#include <stdexcept>

#include "tests/support/modal_script.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/logic/window_texts.h"

namespace uitest {
namespace {

using emulator::Bytes;
using emulator::TokenState;

// Whether a SELECT carrying this FileId (low byte first or high byte first) reached the token.
bool selected(const emulator::VirtualToken& token, std::uint16_t id) {
    // The id is split into bytes so that a match in either byte order counts, e.g. 0x0102 matches
    // data bytes 01 02 or 02 01.
    const auto hi = static_cast<std::uint8_t>(id >> 8);
    const auto lo = static_cast<std::uint8_t>(id & 0xFF);
    for (const emulator::JournalEntry& entry : token.journal()) {
        const Bytes& c = entry.command;
        // Only SELECT commands (class 0x00, instruction 0xA4) of at least seven bytes qualify:
        // four header bytes, a length byte and two data bytes.
        if (c.size() < 7 || c[0] != 0x00 || c[1] != 0xA4) continue;
        // The scan starts at the first data byte and stops while c[i + 1] is still inside the
        // command.
        for (std::size_t i = 5; i + 1 < c.size(); ++i) {
            if ((c[i] == hi && c[i + 1] == lo) || (c[i] == lo && c[i + 1] == hi)) return true;
        }
    }
    return false;
}

TEST_F(MainWindowTest, DeleteBoard) {
    struct Case {
        const char* what;
        std::map<std::uint16_t, std::vector<std::uint16_t>> boards;
        bool deselect;
        QStringList boxTexts;
        QStringList entriesAfter;
        bool boardOnToken;
    };
    // Boards map a board id to its sensor ids. Deleting the only board empties the list, and a
    // board with sensor 0x1001 is refused with a box and kept. With nothing selected, the board
    // stays and nothing is sent.
    const Case cases[] = {
        {"the only board", {{7, {}}}, false, {}, {}, false},
        {"a board with a sensor", {{7, {0x1001}}}, false, {"Плата содержит датчики"}, {"7"}, true},
        {"none selected", {{7, {}}}, true, {}, {"7"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The token is plugged into reader 0 before the window opens, so the window lists it on
        // start.
        emulator::VirtualToken& token = plug(readyToken(0x21, "Т", c.boards));
        openMainWindow();
        if (c.deselect) boardsList()->clearSelection();
        // The journal and boxes are cleared after opening, so only what the click causes is
        // checked.
        token.clearJournal();
        boxes.clear();
        button("del")->click();
        QStringList texts;
        for (const Gui::ShownMessage& box : boxes.shown()) {
            texts.append(box.text);
            // Every box the deletion shows has an empty title.
            EXPECT_EQ(box.title, "");
        }
        EXPECT_EQ(texts, c.boxTexts);
        EXPECT_EQ(boardEntries(), c.entriesAfter);
        EXPECT_EQ(token.exists({7}), c.boardOnToken);
        if (c.deselect) {
            // With no selection, the click must not send the token a single command.
            EXPECT_TRUE(token.journal().empty());
        }
        // Deselecting changes no button; the rule is applied again only after an operation.
        EXPECT_EQ(button("edit")->isEnabled(), !c.entriesAfter.isEmpty());
        EXPECT_EQ(button("del")->isEnabled(), !c.entriesAfter.isEmpty());
        // This pulls every token, so the next case plugs into an empty reader 0.
        TearDown();
    }
}

// A deletion the token refuses is a token failure, not a silent success.
TEST_F(MainWindowTest, RefusedDeletionShowsTheTokenError) {
    TokenState state = readyToken(0x21, "Т", {{7, {}}});
    // Board 7's delete rule is set to never, so the token refuses the deletion command while the
    // board stays readable.
    emulator::findNode(*state.root, {7})
        ->rules.set(emulator::rule::kDelete, emulator::kConditionNever, 0);
    emulator::VirtualToken& token = plug(std::move(state));
    openMainWindow();
    button("del")->click();
    // Exactly one box, so the refusal is not followed by a success message.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, WindowTexts::kTokenError);
    EXPECT_TRUE(token.exists({7}));
    EXPECT_EQ(boardEntries(), QStringList{"7"});
}

TEST_F(MainWindowTest, OpenSecondBoardThenTheFirstIsSelected) {
    // Boards 3 and 0x0102 are listed in rows 0 and 1; row 1 is chosen below.
    emulator::VirtualToken& token = plug(readyToken(0x31, "Т", {{3, {}}, {0x0102, {}}}));
    openMainWindow();
    boardsList()->setCurrentRow(1);
    // Cleared so that the SELECT check sees only the commands sent when the board is opened.
    token.clearJournal();
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    bool controlsDisabledMeanwhile = false;
    // The step runs while the sensors window is modal, so it captures the main window's refresh
    // button at that moment. It then closes the window so the click can return.
    driver.onNext([&](QWidget* window) {
        controlsDisabledMeanwhile = !button("refresh")->isEnabled();
        window->close();
    });
    button("edit")->click();
    EXPECT_EQ(driver.opened(), QStringList{"TForm2"});
    EXPECT_TRUE(controlsDisabledMeanwhile);
    // The second board's id reached the token in a SELECT, in either byte order.
    EXPECT_TRUE(selected(token, 0x0102));
    // After the window closes, the list is reloaded and the selection is back on row 0.
    EXPECT_EQ(boardsList()->currentRow(), 0);
    EXPECT_TRUE(button("refresh")->isEnabled());
    EXPECT_TRUE(button("edit")->isEnabled());
}

TEST_F(MainWindowTest, AddBoardOpensTheSensorsWindowThenReloads) {
    // No step is queued, so the sensors window is closed as soon as it opens, and the reload shows
    // board 3 again.
    plug(readyToken(0x31, "Т", {{3, {}}}));
    openMainWindow();
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    button("add")->click();
    EXPECT_EQ(driver.opened(), QStringList{"TForm2"});
    EXPECT_EQ(boardEntries(), QStringList{"3"});
    EXPECT_TRUE(button("add")->isEnabled());
}

// A failure that escapes the sensors window is shown and leaves the main window usable.
class FailingSensorsWindow : public TForm1 {
  protected:
    bool showSensorsWindow(std::uint16_t, std::optional<std::uint32_t>, std::uint16_t,
                           bool) override {
        // Every call throws, so both buttons that open the sensors window fail the same way.
        throw std::runtime_error("sensors window failed");
    }
};

TEST_F(MainWindowTest, FailureEscapingTheSensorsWindowLeavesControlsEnabled) {
    plug(readyToken(0x31, "Т", {{3, {}}}));
    // Built directly rather than through openMainWindow, so the overriding class is the window
    // under test.
    FailingSensorsWindow window;
    window.show();
    for (const char* name : {"edit", "add"}) {
        boxes.clear();
        window.findChild<QPushButton*>(name)->click();
        ASSERT_EQ(boxes.shown().size(), 1u) << name;
        EXPECT_EQ(boxes.shown()[0].text, "sensors window failed");
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            EXPECT_TRUE(b->isEnabled()) << name << " then " << b->objectName().toStdString();
        }
        EXPECT_TRUE(window.findChild<QComboBox*>("slotsList")->isEnabled());
        // No override cursor is left behind, so the busy pointer was removed despite the
        // exception.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(MainWindowTest, RenameTheSecondOfTwoTokens) {
    plug(readyToken(0x41, "Первый", {}));
    // Reader 1 holds the second token, which the window lists in slot 1.
    emulator::VirtualToken& second = plug(readyToken(0x42, "Второй", {{9, {}}}), 1);
    openMainWindow();
    chooseSlot(1);
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    QString shownName;
    // The step records the name the dialog was filled with, replaces it and confirms.
    driver.onNext([&](QWidget* dialog) {
        auto* nameEdit = dialog->findChild<QLineEdit*>("nameEdit");
        shownName = nameEdit->text();
        nameEdit->clear();
        typeText(nameEdit, "Новое имя");
        dialog->findChild<QPushButton*>("okButton")->click();
    });
    button("changeButton")->click();
    EXPECT_EQ(driver.opened(), QStringList{"TForm4"});
    EXPECT_EQ(shownName, "Второй");
    // The name file holds the new name encoded as CP1251 bytes, built the way nameFileContents
    // expects.
    const Bytes newName = cp1251("Новое имя");
    EXPECT_EQ(nameFileOf(second), emulator::nameFileContents({newName.begin(), newName.end()}));
    EXPECT_EQ(slotsList()->currentIndex(), 1);
    // Slot 1 stays selected and its entry shows the token's id with the new name, while its board
    // 9 is still listed.
    EXPECT_EQ(slotsList()->currentText(), "0x00000042 Новое имя");
    EXPECT_EQ(boardEntries(), QStringList{"9"});
}

TEST_F(MainWindowTest, RenameWithNoToken) {
    // No token is plugged, yet the rename dialog still opens, and the list then stays empty.
    openMainWindow();
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    button("changeButton")->click();
    EXPECT_EQ(driver.opened(), QStringList{"TForm4"});
    EXPECT_EQ(slotsList()->currentIndex(), -1);
    EXPECT_EQ(slotInfo()->text(), "Токены не найдены");
    EXPECT_TRUE(button("changeButton")->isEnabled());
}

// The slot remembered for the rename is gone after the refresh: nothing is selected, and the
// token error box says that the token's boards cannot be read.
TEST_F(MainWindowTest, RenameWhenTheTokenIsGoneAfterwards) {
    plug(readyToken(0x41, "Первый", {{2, {}}}));
    plug(readyToken(0x42, "Второй", {{9, {}}}), 1);
    openMainWindow();
    chooseSlot(1);
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    // Pulling reader 1 while the dialog is open makes the refresh after it lose the remembered
    // slot.
    driver.onNext([this](QWidget* dialog) {
        pull(1);
        dialog->close();
    });
    button("changeButton")->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, WindowTexts::kTokenError);
    EXPECT_EQ(boxes.shown()[0].title, "Ошибка");
    // Only the first token remains listed, and no slot is selected.
    EXPECT_EQ(slotsList()->count(), 1);
    EXPECT_EQ(slotsList()->currentIndex(), -1);
    EXPECT_TRUE(boardEntries().isEmpty());
    EXPECT_TRUE(button("changeButton")->isEnabled());
}

// Format: a token in slot 1 is formatted; a refresh shows as slot 0 selected again.
struct FormatCase {
    const char* what;
    bool answerOk;
    bool refusesStoredCredentials;
    bool logoutFails;  // after the format itself
    // Steps for the PIN dialog (TForm5). Empty means no step is queued.
    std::function<void(QWidget*)> pinDialog;
    QStringList opened;
    QStringList boxTexts;  // after the warning
    // A refresh after the format leaves slot 0 selected; without one, slot 1 stays.
    bool refreshed;
    bool formatted;
    bool userPinForeign = false;  // the program's user password is refused as well
};

TEST_F(MainWindowTest, Format) {
    const QString pin = "Тайна-1";
    // Closing the dialog by its frame gives up without pressing OK.
    const auto closeByFrame = [](QWidget* dialog) { dialog->close(); };
    const auto typePin = [pin](QWidget* dialog) {
        typeText(dialog->findChild<QLineEdit*>("pinCode"), pin);
        dialog->findChild<QPushButton*>("okButton")->click();
    };
    // The identity line is read without a login, so a token that refuses the program's user
    // password shows it too.
    const auto typePinAfterIdentity = [typePin](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>("slotInfo")->text(), "0x00000052 Второй");
        typePin(dialog);
    };
    const FormatCase cases[] = {
        {"answered Cancel", false, false, false, {}, {}, {}, false, false},
        {"stored credentials accepted", true, false, false, {}, {}, {}, true, true},
        {"refused, PIN dialog closed",
         true,
         true,
         false,
         closeByFrame,
         {"TForm5"},
         {},
         true,
         false},
        {"refused, PIN typed", true, true, false, typePin, {"TForm5"}, {}, true, true},
        {"both PINs foreign, PIN typed",
         true,
         true,
         false,
         typePinAfterIdentity,
         {"TForm5"},
         {},
         true,
         true,
         true},
        {"logout after the format fails", true, false, true, {}, {}, {}, true, true},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        plug(readyToken(0x51, "Первый", {}));
        TokenState state = readyToken(0x52, "Второй", {{4, {}}});
        // With the admin PIN set to the test's pin, the token refuses the stored credentials and
        // the program asks for a PIN, which typePin then supplies.
        if (c.refusesStoredCredentials) state.pins[emulator::kAdminPin].value = cp1251(pin);
        if (c.userPinForeign) state.pins[emulator::kUserPin].value = cp1251("Чужой-2");
        emulator::VirtualToken& token = plug(std::move(state), 1);
        if (c.logoutFails) failLogoutAfterFormat(token);
        openMainWindow();
        chooseSlot(1);
        token.clearJournal();
        boxes.clear();
        // The warning box is answered OK or Cancel; later boxes keep the default OK.
        boxes.answerNext(c.answerOk ? Gui::kIdOk : Gui::kIdCancel);
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        if (c.pinDialog) driver.onNext(c.pinDialog);
        button("formatButton")->click();

        // The warning is always the first box, and only the boxes after it are compared with
        // boxTexts.
        ASSERT_GE(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, WindowTexts::kFormatWarning);
        EXPECT_EQ(boxes.shown()[0].title, "");
        EXPECT_EQ(boxes.shown()[0].buttons, Gui::Buttons::OkCancel);
        QStringList texts;
        for (std::size_t i = 1; i < boxes.shown().size(); ++i) texts << boxes.shown()[i].text;
        EXPECT_EQ(texts, c.boxTexts);
        EXPECT_EQ(driver.opened(), c.opened);
        if (!c.answerOk) {
            // Answered Cancel, the format sends the token nothing.
            EXPECT_TRUE(token.journal().empty());
        }
        EXPECT_EQ(slotsList()->currentIndex(), c.refreshed ? 0 : 1);
        // Formatted exactly when board 4 is gone from the token.
        EXPECT_EQ(token.exists({4}), !c.formatted);
        if (c.formatted) {
            // A failed logout stops the format before the program's PINs are set.
            const bool programPins = token.state().pins.at(emulator::kAdminPin).value ==
                                     cp1251(QString::fromLatin1(emulator::kProgramAdminPin));
            EXPECT_EQ(programPins, !c.logoutFails);
        }
        EXPECT_TRUE(button("formatButton")->isEnabled());
        TearDown();
    }
}

// Every action that writes acts on the token the window shows, or on none: a token pulled out
// (which moves the numbers of the tokens behind it) or another token put into the same reader
// is found before anything is sent that changes a token, and the lists are rebuilt.
struct SwapCase {
    const char* action;
    // Performs one write action, using the script to queue the steps for any dialog it opens.
    std::function<void(windowtest::ModalScript&)> act;
};

struct Situation {
    const char* what;
    int selected;  // the slot chosen before the tokens change
    std::function<void()> change;
    QStringList entriesAfter;
};

TEST_F(MainWindowTest, WriteActionsCheckTheTokenShown) {
    const auto press = [this](const char* name) {
        // Pressing a button needs no dialog steps, so the script is ignored.
        return [this, name](windowtest::ModalScript&) { button(name)->click(); };
    };
    const SwapCase actions[] = {
        {"format", press("formatButton")},
        {"delete board", press("del")},
        {"rename",
         [this](windowtest::ModalScript& driver) {
             // The rename dialog gets the name "X" and is confirmed.
             driver.onNext([](QWidget* dialog) {
                 typeText(dialog->findChild<QLineEdit*>("nameEdit"), "X");
                 dialog->findChild<QPushButton*>("okButton")->click();
             });
             button("changeButton")->click();
         }},
        {"add board",
         [this](windowtest::ModalScript& driver) {
             // In the sensors window, board 12 is typed, Button1 is pressed and the window is
             // closed.
             driver.onNext([](QWidget* window) {
                 window->findChild<QLineEdit*>("board")->setText("12");
                 window->findChild<QPushButton*>("Button1")->click();
                 window->close();
             });
             button("add")->click();
         }},
    };
    const Situation situations[] = {
        {"the token shown pulled out, the next one moves up",
         0,
         [this] { pull(0); },
         {"0x000000B2 Второй"}},
        {"a token before the one shown pulled out", 1, [this] { pull(0); }, {"0x000000B2 Второй"}},
        {"another token in the same reader",
         0,
         [this] {
             // plug pulls the token in reader 0 first, so the reader now holds a different token
             // under the same slot.
             plug(readyToken(0xC3, "Третий", {{3, {}}}), 0);
         },
         {"0x000000C3 Третий", "0x000000B2 Второй"}},
    };
    for (const Situation& situation : situations) {
        for (const SwapCase& action : actions) {
            SCOPED_TRACE(std::string(situation.what) + ", " + action.action);
            emulator::VirtualToken& first = plug(readyToken(0xA1, "Первый", {{3, {}}}));
            emulator::VirtualToken& second = plug(readyToken(0xB2, "Второй", {{3, {}}}), 1);
            openMainWindow();
            chooseSlot(situation.selected);
            // The change comes after the window has listed the tokens, so the window's list is now
            // out of date.
            situation.change();
            // Snapshots of every token, compared afterwards to prove that nothing was written to
            // any of them.
            const TokenState firstBefore = first.state();
            const TokenState secondBefore = second.state();
            // token(0) is the token now in reader 0: the pulled first token in the pull
            // situations, or the new third token in the swap.
            const TokenState presentBefore = token(0).state();
            boxes.clear();
            windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
            action.act(driver);

            QStringList texts;
            for (const Gui::ShownMessage& box : boxes.shown()) {
                // Format shows its warning before checking the token, so the warning is skipped,
                // and the stale-list error must be the only box left.
                if (box.text != WindowTexts::kFormatWarning) texts << box.title + "|" + box.text;
            }
            EXPECT_EQ(texts, QStringList{"Ошибка|" + WindowTexts::kTokenListStale});
            EXPECT_TRUE(first.state() == firstBefore);
            EXPECT_TRUE(second.state() == secondBefore);
            EXPECT_TRUE(token(0).state() == presentBefore);
            QStringList entries;
            // The rebuilt list shows only the tokens still in place, e.g. "0x000000B2 Второй"
            // alone after reader 0 is pulled.
            for (int i = 0; i < slotsList()->count(); ++i) entries << slotsList()->itemText(i);
            EXPECT_EQ(entries, situation.entriesAfter);
            EXPECT_TRUE(button("formatButton")->isEnabled());
            TearDown();
        }
    }
}

// A token whose ID cannot be read is listed as "неопознанный токен - форматировать": it is
// formatted while the token at its slot still cannot be read, and refused like any other
// change of token once a token that reads is there instead.
TEST_F(MainWindowTest, FormatReachesATokenTheListCouldNotRead) {
    struct Case {
        const char* what;
        bool readableTokenSwappedIn;
    };
    const Case cases[] = {{"still unreadable", false}, {"a readable token put in its place", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plug(readyToken(0x51, "Первый", {}));
        emulator::VirtualToken& unreadable = plug(readyToken(0x52, "Второй", {{4, {}}}), 1);
        // Commands that begin 00 CA 01 81 are answered 6A 88 instead of their normal answer. All
        // other commands get their normal answer, so the list cannot read this token's ID.
        unreadable.rewriteAnswers([](const emulator::Bytes& command, const emulator::Bytes&) {
            const emulator::Bytes readId{0x00, 0xCA, 0x01, 0x81};
            const bool isIdRead = command.size() >= readId.size() &&
                                  std::equal(readId.begin(), readId.end(), command.begin());
            return isIdRead ? std::optional<emulator::Bytes>(emulator::Bytes{0x6A, 0x88})
                            : std::optional<emulator::Bytes>();
        });
        openMainWindow();
        ASSERT_EQ(slotsList()->itemText(1), "неопознанный токен - форматировать");
        chooseSlot(1);
        // Plugging into reader 1 after the selection puts a readable token where the unreadable
        // one was listed.
        emulator::VirtualToken& atSlot =
            c.readableTokenSwappedIn ? plug(readyToken(0xC3, "Третий", {{3, {}}}), 1) : unreadable;
        const TokenState before = atSlot.state();
        boxes.clear();
        boxes.answerNext(Gui::kIdOk);
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        button("formatButton")->click();

        QStringList texts;
        // Index 0 is the format warning.
        for (std::size_t i = 1; i < boxes.shown().size(); ++i) texts << boxes.shown()[i].text;
        if (c.readableTokenSwappedIn) {
            EXPECT_EQ(texts, QStringList{WindowTexts::kTokenListStale});
            EXPECT_TRUE(atSlot.state() == before);
        } else {
            EXPECT_EQ(texts, QStringList{});
            EXPECT_FALSE(atSlot.exists({4}));
            // A completed format leaves the program's admin PIN on the token.
            EXPECT_EQ(atSlot.state().pins.at(emulator::kAdminPin).value,
                      cp1251(QString::fromLatin1(emulator::kProgramAdminPin)));
        }
        // No PIN dialog opens in either case.
        EXPECT_TRUE(driver.opened().isEmpty());
        TearDown();
    }
}

TEST_F(MainWindowTest, FormatWithNoToken) {
    openMainWindow();
    button("formatButton")->click();
    // The warning box is answered OK by default, so a format error box follows it.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "Ошибка при форматировании токена!");
    EXPECT_EQ(boxes.shown()[1].title, "Ошибка");
    EXPECT_TRUE(button("formatButton")->isEnabled());
}

}  // namespace
}  // namespace uitest
