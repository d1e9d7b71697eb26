// The board sensors window on virtual tokens: the listing, the new-board number, and what each
// sensor operation does on the token.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

#include "sensors/Unit2.h"
#include "sensors/records/ini_record.h"
#include "tests/sensor_windows/sensor_fixture.h"
#include "tests/support/modal_script.h"

namespace windowtest {
namespace {

// Each expected box is written as its title, a bar, then its text, the form the shownBoxes
// comparisons use.
const QString kChangedToken =
    QStringLiteral("Ошибка|Вероятно вы поменяли токен, повторите выбор датчика.");
const QString kTokenError = QStringLiteral("Ошибка|.\\Unit2 Ошибка работы с токеном! ");
const QString kBoardNumberError =
    QStringLiteral("Oшибка|Номер платы должен быть целым,\n положительным числом, меньшим 65534.");

// Collects the list's lines from top to bottom.
std::vector<QString> listLines(QWidget& window) {
    auto& list = child<QListWidget>(window, "sensorsList");
    std::vector<QString> lines;
    for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text());
    return lines;
}

void selectLine(QWidget& window, int line) {
    child<QListWidget>(window, "sensorsList").setCurrentRow(line);
}

// The five sensor buttons. enabledSensorButtons counts how many of them are enabled: 0 in
// new-board mode until a number is accepted, and 5 once a board is listed.
constexpr const char* kSensorButtons[] = {"edit", "add", "del", "exportFile", "importFile"};

int enabledSensorButtons(QWidget& window) {
    int enabled = 0;
    for (const char* name : kSensorButtons) enabled += child<QPushButton>(window, name).isEnabled();
    return enabled;
}

// Picks a line of the add-sensor dialog's list and presses OK.
void chooseLine(QWidget& dialog, const QString& line) {
    // findText gives -1 for a line the list lacks, which leaves nothing selected when OK is
    // pressed.
    auto& list = child<QComboBox>(dialog, "sensorsToAdd");
    list.hidePopup();
    list.setCurrentIndex(list.findText(line));
    click(dialog, "Button1");
}

using Actions = std::function<void(QWidget&)>;
// Adds the steps for the windows that the actions on the board window open.
using FurtherWindows = std::function<void(ModalScript&)>;

// Opens board in form, runs actions on the window and closes it.
void onBoard(TForm2& form, std::uint16_t board, const Actions& actions,
             const FurtherWindows& furtherWindows = {}) {
    // showBoard runs the window modally, so the handler must close it after the actions or
    // showBoard would not return.
    ModalScript script;
    script.on("TForm2", [actions](QWidget& window) {
        actions(window);
        closeWindow(window);
    });
    // Handlers for windows opened from the board window have to be registered here, because
    // showBoard blocks until the board window closes.
    if (furtherWindows) furtherWindows(script);
    form.showBoard(kSlot, board, false, kTokenId);
    EXPECT_TRUE(script.finished()) << script.failure().toStdString();
}

// The same on a window of its own.
void runOnBoard(std::uint16_t board, const Actions& actions,
                const FurtherWindows& furtherWindows = {}) {
    // A new TForm2 each time, so no board from an earlier call carries over. Tests that check
    // reuse call onBoard on a form they keep.
    TForm2 form;
    onBoard(form, board, actions, furtherWindows);
}

using BoardWindowTest = SensorWindowTest;

// Sensor 0x1001 is listed as "ЗКВ700.00", 0x2000 as "1 - ЗКВ700.22" and 0x2003 as "4 - ЗКВ700.22".
// The window's lines use Cyrillic letters, while the add dialog's use Latin ones.
TEST_F(BoardWindowTest, ListsTheBoardsSensorsSortedWithTheFirstSelected) {
    emulator::TokenState state = boardToken({{kBoard, {{0x2003, {}}, {0x1001, {}}, {0x2000, {}}}}});
    auto& sensors = state.root->child(kBoard)->children;
    // Reversing the order on the token shows that the window sorts the lines itself rather than
    // keeping the token's order.
    std::reverse(sensors.begin(), sensors.end());  // the token lists them unsorted
    // Read before plug takes the state by move.
    const std::uint32_t freeMemory = state.freeMemory();
    plug(std::move(state));

    runOnBoard(kBoard, [&](QWidget& window) {
        EXPECT_EQ(listLines(window),
                  (std::vector<QString>{"ЗКВ700.00", "1 - ЗКВ700.22", "4 - ЗКВ700.22"}));
        EXPECT_EQ(child<QListWidget>(window, "sensorsList").currentRow(), 0);
        EXPECT_EQ(child<QLabel>(window, "slotInfo").text(), "Выбран токен: 0x0A0B0C0D Bench");
        EXPECT_EQ(child<QLabel>(window, "freeSpace").text(),
                  QString("На токене свободно %1 байт").arg(freeMemory));
        // In existing-board mode the board field shows the board's number and is read-only, and
        // the accept button Button1 is hidden.
        EXPECT_EQ(child<QLineEdit>(window, "board").text(), "5");
        EXPECT_TRUE(child<QLineEdit>(window, "board").isReadOnly());
        EXPECT_FALSE(child<QPushButton>(window, "Button1").isVisible());
    });
    EXPECT_TRUE(boxes.shown().empty());
}

// On an empty board no row is selected (currentRow -1). Each of these buttons must then send no
// command, show no box and ask for no file.
TEST_F(BoardWindowTest, OnAnEmptyBoardTheSensorOperationsDoNothing) {
    plug(boardToken({{kBoard, {}}}));
    for (const char* button : {"del", "exportFile", "importFile", "edit"}) {
        SCOPED_TRACE(button);
        runOnBoard(kBoard, [&](QWidget& window) {
            EXPECT_TRUE(listLines(window).empty());
            EXPECT_EQ(child<QListWidget>(window, "sensorsList").currentRow(), -1);
            // Cleared after the window has opened, so only commands caused by the click are
            // checked.
            token().clearJournal();
            click(window, button);
            EXPECT_TRUE(token().journal().empty());
        });
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(files.asked().empty());
    }
}

// One new-board entry. boxes lists the boxes expected after the number is accepted, and listed is
// empty when the window must stay in new-board mode.
struct NewBoardCase {
    const char* name;
    std::optional<std::uint16_t> shownBefore;  // a board the window showed before
    QString typed;
    bool pressEnter;
    std::vector<QString> boxes;
    std::optional<std::uint16_t> listed;  // the board shown afterwards, in existing-board mode
};

// The cases accept 65533 and 65532 but refuse 65534, negatives, text and zero with
// kBoardNumberError, whether or not a board was shown before. Empty input does nothing and shows
// no box. Existing boards 5 and 9 are listed; a new number is created on the token.
TEST_F(BoardWindowTest, NewBoardNumbers) {
    constexpr std::uint16_t kOtherBoard = 9;
    const NewBoardCase cases[] = {
        {"highest", {}, "65533", false, {}, 65533},
        {"highest by Enter", {}, "65532", true, {}, 65532},
        {"too high", {}, "65534", false, {kBoardNumberError}, {}},
        {"negative", {}, "-5", false, {kBoardNumberError}, {}},
        {"not a number", {}, "abc", false, {kBoardNumberError}, {}},
        {"empty", {}, "", false, {}, {}},
        {"the board shown last", kBoard, "5", false, {}, kBoard},
        {"zero before any board", {}, "0", false, {kBoardNumberError}, {}},
        {"zero after a board", kBoard, "0", false, {kBoardNumberError}, {}},
        {"another existing board", kBoard, "9", false, {}, kOtherBoard},
    };
    plug(boardToken({{kBoard, {{0x1001, {}}}}, {kOtherBoard, {{0x2004, {}}}}}));
    for (const NewBoardCase& test : cases) {
        SCOPED_TRACE(test.name);
        boxes.clear();
        TForm2 form;
        // Showing a board on the same form first checks that new-board mode starts blank and
        // locked even on a reused window.
        if (test.shownBefore) onBoard(form, *test.shownBefore, [](QWidget&) {});
        token().clearJournal();
        ModalScript script;
        script.on("TForm2", [&](QWidget& window) {
            auto& board = child<QLineEdit>(window, "board");
            // On opening in new-board mode the field is empty and editable, Button1 is visible and
            // no sensor button is enabled.
            EXPECT_EQ(board.text(), "");
            EXPECT_FALSE(board.isReadOnly());
            EXPECT_TRUE(child<QPushButton>(window, "Button1").isVisible());
            EXPECT_EQ(enabledSensorButtons(window), 0);
            board.setText(test.typed);
            if (test.pressEnter) {
                pressKey(board, Qt::Key_Return);
            } else {
                click(window, "Button1");
            }
            EXPECT_EQ(shownBoxes(boxes), test.boxes);
            if (test.listed) {
                EXPECT_TRUE(board.isReadOnly());
                EXPECT_FALSE(child<QPushButton>(window, "Button1").isVisible());
                // kBoard and kOtherBoard each hold one sensor, and a board that was just created
                // lists none.
                const bool hasSensor = *test.listed == kBoard || *test.listed == kOtherBoard;
                EXPECT_EQ(listLines(window).size(), hasSensor ? 1u : 0u);
                EXPECT_TRUE(token().exists({*test.listed}));
                EXPECT_EQ(enabledSensorButtons(window), 5);
            } else {
                EXPECT_FALSE(board.isReadOnly());
                EXPECT_TRUE(child<QPushButton>(window, "Button1").isVisible());
                // When a number is refused, no file on the token may have been created or changed.
                EXPECT_TRUE(fileChanges(token().journal()).empty());
                EXPECT_EQ(enabledSensorButtons(window), 0);
            }
            // After a refused number, focus returns to the board field so it can be retyped.
            if (!test.boxes.empty()) {
                EXPECT_EQ(window.focusWidget(), &board);
            }
            closeWindow(window);
        });
        // Board 0 with the flag set opens the window in new-board mode.
        form.showBoard(kSlot, 0, true, kTokenId);
        EXPECT_TRUE(script.finished()) << script.failure().toStdString();
    }
}

// A number typed but not yet accepted names no board: no sensor button acts, neither on the
// board shown before nor on board 0 (the token's system directory) at first use.
TEST_F(BoardWindowTest, SensorButtonsWaitForAnAcceptedBoardNumber) {
    // nullopt stands for a form that has never shown a board; kBoard for one that has.
    const std::optional<std::uint16_t> shownBefore[] = {std::nullopt, kBoard};
    plug(boardToken({{kBoard, {{0x2001, bytesOf(patternRecord(1))}}}}));
    // A copy of the whole file tree, compared at the end to show that no button changed anything
    // in any run.
    const std::optional<emulator::Node> before = token().state().root;
    for (const std::optional<std::uint16_t>& shown : shownBefore) {
        for (const char* button : kSensorButtons) {
            SCOPED_TRACE(std::string(button) + (shown ? " after a board" : " at first use"));
            TForm2 form;
            if (shown) onBoard(form, *shown, [](QWidget&) {});
            token().clearJournal();
            ModalScript script;
            script.on("TForm2", [&](QWidget& window) {
                // Clearing here drops the reads made while the window opened, so the journal check
                // after showBoard covers only the click.
                token().clearJournal();  // the token lines read on opening
                // Typed but never accepted with Button1 or Enter.
                child<QLineEdit>(window, "board").setText("777");
                click(window, button);
                EXPECT_EQ(enabledSensorButtons(window), 0);
                closeWindow(window);
            });
            form.showBoard(kSlot, 0, true, kTokenId);
            EXPECT_TRUE(script.finished()) << script.failure().toStdString();
            EXPECT_TRUE(token().journal().empty());
            EXPECT_TRUE(boxes.shown().empty());
            EXPECT_TRUE(files.asked().empty());
        }
    }
    EXPECT_TRUE(token().state().root == before);
}

// The window is reused for every board and token: in new-board mode its lines name the token
// the new board goes to, not the one it showed last, and nothing at all when there is none.
TEST_F(BoardWindowTest, NewBoardModeNamesTheTokenTheBoardGoesTo) {
    constexpr std::uint32_t kOtherId = 0x11223344;
    for (const bool otherTokenPlugged : {true, false}) {
        SCOPED_TRACE(otherTokenPlugged ? "another token in the reader" : "no token left");
        plug(boardToken({{kBoard, {{0x1001, {}}}}}));
        TForm2 form;
        onBoard(form, kBoard, [](QWidget&) {});
        // The form last showed a token that is now gone, so its old lines must not appear.
        pull(0);
        std::uint32_t freeMemory = 0;
        if (otherTokenPlugged) {
            emulator::TokenState other = boardToken({}, kOtherId);
            freeMemory = other.freeMemory();
            plug(std::move(other));
        }
        ModalScript script;
        script.on("TForm2", [&](QWidget& window) {
            const QString tokenLine = child<QLabel>(window, "slotInfo").text();
            const QString freeSpaceLine = child<QLabel>(window, "freeSpace").text();
            if (otherTokenPlugged) {
                EXPECT_EQ(tokenLine, "Выбран токен: 0x11223344 Bench");
                EXPECT_EQ(freeSpaceLine, QString("На токене свободно %1 байт").arg(freeMemory));
            } else {
                EXPECT_EQ(tokenLine, "");
                EXPECT_EQ(freeSpaceLine, "");
            }
            closeWindow(window);
        });
        // Passes the ID of the token now in the reader, or the pulled one when the reader is
        // empty, in which case both labels must be blank.
        form.showBoard(kSlot, 0, true, otherTokenPlugged ? kOtherId : kTokenId);
        EXPECT_TRUE(script.finished()) << script.failure().toStdString();
        EXPECT_TRUE(boxes.shown().empty());
    }
}

// A sensor button pressed after the token in slot 0 was pulled.
struct ChangedTokenCase {
    const char* button;
    bool replaced;  // another token takes its place; otherwise no token is left
};

// With another token in slot 1, kChangedToken is shown and the list reloads from that token. With
// no token left, kChangedToken is followed by kTokenError and the list empties. In every case
// neither token's files change.
TEST_F(BoardWindowTest, ATokenChangedBeforeASensorOperationStopsIt) {
    constexpr std::uint32_t kOtherId = 0x11223344;
    const ChangedTokenCase cases[] = {
        {"del", true},        {"del", false},        {"edit", true},       {"edit", false},
        {"exportFile", true}, {"exportFile", false}, {"importFile", true}, {"importFile", false},
        {"add", true},        {"add", false},
    };
    for (const ChangedTokenCase& test : cases) {
        SCOPED_TRACE(std::string(test.button) + (test.replaced ? " replaced" : " pulled"));
        boxes.clear();
        plug(boardToken({{kBoard, {{0x1001, bytesOf(patternRecord(1))}, {0x2001, {}}}}}));
        // The replacement has the same board number but only sensor 0x2005, so the reloaded line
        // "6 - ЗКВ700.22" shows which token was read.
        if (test.replaced) plug(boardToken({{kBoard, {{0x2005, {}}}}}, kOtherId), 1);
        const emulator::TokenState before = token(0).state();
        // A file answer is queued in case export or import asks. files.asked() staying empty shows
        // that no file dialog came up.
        files.answerNext(tempFile("changed.ini"));
        runOnBoard(kBoard, [&](QWidget& window) {
            pull(0);
            click(window, test.button);
            if (test.replaced) {
                EXPECT_EQ(shownBoxes(boxes), std::vector<QString>{kChangedToken});
                EXPECT_EQ(listLines(window), std::vector<QString>{"6 - ЗКВ700.22"});
            } else {
                EXPECT_EQ(shownBoxes(boxes), (std::vector<QString>{kChangedToken, kTokenError}));
                EXPECT_TRUE(listLines(window).empty());
            }
        });
        EXPECT_EQ(token(0).state(), before);
        if (test.replaced) {
            EXPECT_TRUE(fileChanges(token(1).journal()).empty());
            // Removes the replacement so the next case starts with slot 1 empty.
            pull(1);
        }
        EXPECT_TRUE(files.asked().empty());
    }
}

TEST_F(BoardWindowTest, AddingToAFullTokenShowsTheSpaceMessage) {
    emulator::TokenState state = boardToken({{kBoard, {{0x1001, {}}}}});
    // Half a record short of room for one more sensor file, so adding any sensor must fail.
    state.capacity = state.usedMemory() + SensorRecord::kByteCount / 2;
    plug(std::move(state));
    runOnBoard(
        kBoard,
        [&](QWidget& window) {
            click(window, "add");
            EXPECT_EQ(shownBoxes(boxes),
                      std::vector<QString>{"Ошибка|Недостаточно места для создания файла\n"
                                           "Удалите ненужные вам датчики"});
            // The chosen sensor 0x2000 ("1 - ZKV700.22" in the dialog) was not created, and the
            // list keeps only the existing sensor.
            EXPECT_EQ(listLines(window), std::vector<QString>{"ЗКВ700.00"});
        },
        [](ModalScript& script) {
            script.on("TaddSensor", [](QWidget& dialog) { chooseLine(dialog, "1 - ZKV700.22"); });
        });
    EXPECT_FALSE(sensorFile(0x2000).has_value());
}

// Whether the editor is left by OK or by Cancel, a sensor added afterwards (0x2004, chosen as "5 -
// ZKV700.22") must be byte-for-byte equal to the edited 0x2001.
TEST_F(BoardWindowTest, AnAddedSensorStartsAsACopyOfTheOneLastEdited) {
    for (const char* leaveBy : {"ButtonOk", "ButtonCancel"}) {
        SCOPED_TRACE(leaveBy);
        SensorRecord second;
        second.setIntWord(4, 120);
        second.setFloatWord(29, 1.5f);
        // Word 70 has no control, so the final comparison would fail if the new record held only
        // what the editor's controls show.
        second.setIntWord(70, 9);  // a word without a control
        plug(boardToken({{kBoard, {{0x1001, {}}, {0x2001, bytesOf(second)}}}}));
        runOnBoard(
            kBoard,
            [&](QWidget& window) {
                selectLine(window, 1);
                click(window, "edit");
                // Enabled again once the editor has closed, in contrast to the check made while it
                // was open.
                EXPECT_TRUE(child<QPushButton>(window, "add").isEnabled());
                click(window, "add");
            },
            [&](ModalScript& script) {
                script
                    .on("TForm7",
                        [&](QWidget& editor) {
                            // The window's controls stay disabled while the editor is open.
                            EXPECT_FALSE(
                                child<QPushButton>(*editor.parentWidget(), "add").isEnabled());
                            click(editor, leaveBy);
                        })
                    .on("TaddSensor", [](QWidget& dialog) { chooseLine(dialog, "5 - ZKV700.22"); });
            });
        EXPECT_TRUE(boxes.shown().empty());
        ASSERT_TRUE(sensorFile(0x2004).has_value());
        EXPECT_EQ(sensorFile(0x2004), sensorFile(0x2001));
    }
}

TEST_F(BoardWindowTest, ExportWritesTheSensorsRecordAndImportWritesTheFileToTheSensor) {
    SensorRecord exported;
    exported.setIntWord(2, 1);
    exported.setIntWord(4, 120);
    exported.setFloatWord(29, 1.5f);
    SensorRecord imported;
    imported.setIntWord(60, -7);
    imported.setFloatWord(30, 0.25f);
    const QString exportName = tempFile("exported.ini");
    const QString importName = tempFile("imported.ini");
    ASSERT_TRUE(SaveRecordToIniFile(importName.toStdString(), imported));
    plug(boardToken({{kBoard, {{0x2000, bytesOf(exported)}, {0x2001, {}}}}}));
    // Answers are used in the order the file dialogs open: the export asks first, then the import.
    files.answerNext(exportName);
    files.answerNext(importName);
    runOnBoard(kBoard, [&](QWidget& window) {
        click(window, "exportFile");
        selectLine(window, 1);
        click(window, "importFile");
    });
    EXPECT_TRUE(boxes.shown().empty());
    SensorRecord fromFile;
    ASSERT_TRUE(LoadRecordFromIniFile(exportName.toStdString(), fromFile));
    EXPECT_EQ(fromFile, exported);
    EXPECT_EQ(sensorFile(0x2001), bytesOf(imported));
}

// A failed export or import. chosen is the file the dialog returns.
struct FailedFileCase {
    const char* name;
    const char* button;
    std::optional<QString> chosen;  // none: the dialog is cancelled
    QString message;
};

// Each case must show its one message, and no change may reach the token, so sensor 0x2000 keeps
// patternRecord(2) through all the cases.
TEST_F(BoardWindowTest, FailedExportsAndImportsShowTheirMessagesAndChangeNothing) {
    const QString otherFile = tempFile("other.ini");
    QFile other(otherFile);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The file has a Settings section with a single entry, which the third case expects the import
    // to refuse.
    other.write("[Settings]\n4=120\n");
    other.close();
    const FailedFileCase cases[] = {
        {"export cancelled", "exportFile", {}, "Ошибка|Ошибка при выгрузке ini-файла."},
        {"import cancelled", "importFile", {}, "Ошибка|Ошибка при загрузке ini-файла."},
        // Loading it as a record of zeros would wipe the sensor's parameters.
        {"import of a file without parameters", "importFile", otherFile,
         "Ошибка|Ошибка при загрузке ini-файла."},
    };
    plug(boardToken({{kBoard, {{0x2000, bytesOf(patternRecord(2))}}}}));
    for (const FailedFileCase& test : cases) {
        SCOPED_TRACE(test.name);
        boxes.clear();
        if (test.chosen) {
            files.answerNext(*test.chosen);
        } else {
            files.cancelNext();
        }
        runOnBoard(kBoard, [&](QWidget& window) { click(window, test.button); });
        EXPECT_EQ(shownBoxes(boxes), std::vector<QString>{test.message});
        EXPECT_TRUE(fileChanges(token().journal()).empty());
    }
    EXPECT_EQ(sensorFile(0x2000), bytesOf(patternRecord(2)));
}

struct RefusedCommandCase {
    const char* name;
    const char* button;
    // command[1] is compared with this byte, so a refused command is one whose second byte matches
    // it.
    std::uint8_t refused;  // instruction byte of the command the token refuses
    QString message;
};

// Read refusals show the read message for edit and export, and an import write refusal shows the
// write message. A refused delete, or a refused write while adding, shows kTokenError.
TEST_F(BoardWindowTest, ACommandTheTokenRefusesShowsTheOperationsMessage) {
    constexpr std::uint8_t kReadBinary = 0xB0;
    constexpr std::uint8_t kUpdateBinary = 0xD6;
    constexpr std::uint8_t kDeleteFile = 0xE4;
    const RefusedCommandCase cases[] = {
        {"edit, read refused", "edit", kReadBinary,
         "Ошибка|Ошика при чтении параметров из токена."},
        {"export, read refused", "exportFile", kReadBinary,
         "Ошибка|Ошика при чтении параметров из токена."},
        {"import, write refused", "importFile", kUpdateBinary,
         "Ошибка|Ошибка при записи параметров в токен."},
        {"delete refused", "del", kDeleteFile, kTokenError},
        {"add, write refused", "add", kUpdateBinary, kTokenError},
    };
    SensorRecord imported;
    imported.setIntWord(4, 99);
    const QString importName = tempFile("imported.ini");
    ASSERT_TRUE(SaveRecordToIniFile(importName.toStdString(), imported));
    for (const RefusedCommandCase& test : cases) {
        SCOPED_TRACE(test.name);
        boxes.clear();
        plug(boardToken({{kBoard, {{0x2000, bytesOf(patternRecord(4))}}}}));
        const bool importing = std::string(test.button) == "importFile";
        const bool adding = std::string(test.button) == "add";
        if (importing) files.answerNext(importName);
        const std::size_t askedBefore = files.asked().size();
        runOnBoard(
            kBoard,
            [&](QWidget& window) {
                // The rewrite is installed only after the window has opened, so reading the board
                // on opening still works. Passing an empty function right after the click restores
                // normal answers before the window closes.
                token().rewriteAnswers(
                    [&](const emulator::Bytes& command,
                        const emulator::Bytes&) -> std::optional<emulator::Bytes> {
                        if (command.size() > 1 && command[1] == test.refused) {
                            // These two bytes replace the token's answer to every matching
                            // command. nullopt keeps the answer the token gave.
                            return emulator::Bytes{0x69, 0x82};
                        }
                        return std::nullopt;
                    });
                click(window, test.button);
                token().rewriteAnswers({});
                EXPECT_EQ(shownBoxes(boxes), std::vector<QString>{test.message});
            },
            [&](ModalScript& script) {
                if (adding) {
                    script.on("TaddSensor",
                              [](QWidget& dialog) { chooseLine(dialog, "ZKV700.00"); });
                }
            });
        // Only import asks for a file, exactly once, and the count is taken relative to earlier
        // cases.
        EXPECT_EQ(files.asked().size() - askedBefore, importing ? 1u : 0u);
    }
}

// The board holds 19 entries: three foreign IDs plus the 16 valid IDs other than 0x2005. The first
// 17 are shown: the foreign IDs first, then 0x1001 and 1 to 14 without 6. Row 16 is therefore
// 0x200D.
TEST_F(BoardWindowTest, ABoardOfMoreThanSeventeenEntriesShowsTheFirstSeventeen) {
    // Written by other means: three foreign IDs and every sensor but 0x2005.
    Sensors sensors{{0x0500, {}}, {0x0600, {}}, {0x0700, {}}};
    for (SensorId id : ValidSensorIds()) {
        if (id != 0x2005) sensors[id] = {};
    }
    plug(boardToken({{kBoard, sensors}}));
    std::vector<QString> offered;
    runOnBoard(
        kBoard,
        [&](QWidget& window) {
            const std::vector<QString> lines = listLines(window);
            ASSERT_EQ(lines.size(), 17u);
            EXPECT_EQ(lines.front(), QString::fromStdString(SensorListLine(0x0500)));
            EXPECT_EQ(lines.back(), "14 - ЗКВ700.22");
            click(window, "add");
            selectLine(window, 16);
            click(window, "del");
        },
        [&](ModalScript& script) {
            // Records what the dialog offers and closes it without a choice, so nothing is added.
            script.on("TaddSensor", [&](QWidget& dialog) {
                auto& list = child<QComboBox>(dialog, "sensorsToAdd");
                for (int i = 0; i < list.count(); ++i) offered.push_back(list.itemText(i));
                closeWindow(dialog);
            });
        });
    // Only the missing sensor 0x2005 is offered.
    EXPECT_EQ(offered, std::vector<QString>{"6 - ZKV700.22"});
    EXPECT_TRUE(boxes.shown().empty());
    // Deleting row 16 removes 0x200D, while 0x200E, which is beyond the 17 shown lines, stays on
    // the token.
    EXPECT_FALSE(token().exists({kBoard, 0x200D}));
    EXPECT_TRUE(token().exists({kBoard, 0x200E}));
}

}  // namespace
}  // namespace windowtest
