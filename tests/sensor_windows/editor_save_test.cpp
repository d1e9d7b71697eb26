// The parameter editor's Save on virtual tokens: what reaches the sensor file, and what happens
// when it cannot.

#include <QCheckBox>
#include <QTabWidget>

#include "sensors/records/ini_record.h"
#include "tests/sensor_windows/editor_script.h"
#include "ui/logic/window_texts.h"
#include "ui/number_text/number_text.h"

namespace windowtest {
namespace {

// Drives the parameter editor on sensor 0x200F of a board held on an emulated token, and checks
// what Save, template save and Cancel leave behind: the bytes in the token's sensor file, the
// record handed in, the message boxes shown and the token's command journal. Each test plugs a
// token built by boardToken from a record's bytes. runEditor then opens the editor, and its script
// acts on the modal window until it closes. The checks on the token and the record run after
// runEditor returns. The fixture's boxes, files and token() collect what was shown, asked and
// sent, so the looping tests clear them for every case.
constexpr SensorId kSensor = 0x200F;
// The word shown in EditHk; the swapped-token test reads it back from both the sensor file and the
// record.
constexpr int kHkWord = 12;

class EditorSaveTest : public SensorWindowTest {
  protected:
    TImporterExporter importerExporter_;
    TForm7 editor_;
};

// Words 2 = 5, 29 = 0.1 and 60 = -7, and every word without a control (and word 3) nonzero.
SensorRecord recordWithHiddenWords() {
    SensorRecord record;
    record.setIntWord(2, 5);
    record.setFloatWord(29, 0.1f);
    record.setIntWord(60, -7);
    // Words 0, 1, 3 and 19 get 1000 plus their number, so word 19 holds 1019; a Save that kept any
    // of them would differ from the expected record.
    for (int word : {0, 1, 3, 19}) record.setIntWord(word, 1000 + word);
    // Every word from 64 up holds its own number, which is nonzero because the loop starts at 64.
    for (int word = 64; word < SensorRecord::kWordCount; ++word) record.setIntWord(word, word);
    return record;
}

// Save keeps only the words that have controls, and the test expects the others to be written as
// zero rather than copied from the record.
TEST_F(EditorSaveTest, SaveWritesTheControlsValuesAndZeroForWordsWithoutAControl) {
    SensorRecord record = recordWithHiddenWords();
    plug(boardToken({{kBoard, {{kSensor, bytesOf(record)}}}}));
    runEditor(editor_, importerExporter_, record, kSensor, [&](QWidget& editor) {
        EXPECT_TRUE(child<QCheckBox>(editor, "CheckBoxScan").isChecked());
        EXPECT_EQ(editText(editor, "EditvAir"), "0" + SystemDecimalSeparator() + "1");
        EXPECT_EQ(editText(editor, "EditAddInt1"), "-7");
        // No button is clicked: the key alone has to trigger Save and close the editor, or the
        // script never finishes.
        pressKey(child<QLineEdit>(editor, "EditHk"), Qt::Key_Return);  // Save
    });
    SensorRecord expected;
    // Word 2 was 5 but comes back as 1, because CheckBoxScan holds only checked or unchecked.
    expected.setIntWord(2, 1);
    expected.setFloatWord(29, 0.1f);
    expected.setIntWord(60, -7);
    ASSERT_TRUE(sensorFile(kSensor).has_value());
    EXPECT_EQ(recordOf(*sensorFile(kSensor)), expected);
    // The file holds exactly one record, with nothing after it.
    EXPECT_EQ(sensorFile(kSensor)->size(), SensorRecord::kByteCount);
    // The caller's record is overwritten with what was saved, so its hidden words are zeroed as
    // well.
    EXPECT_EQ(record, expected);
    EXPECT_TRUE(boxes.shown().empty());
}

struct NotANumberCase {
    const char* control;
    QString text;
    const char* button;  // Save or the template save
};

TEST_F(EditorSaveTest, TextThatIsNoNumberStopsSaveAndTemplateSave) {
    // The cases are an empty text, letters, a fraction in an integer field, 99999999999 (above
    // 2147483647), a number using the separator the system does not use, and 1E39 or -1E39, beyond
    // a float's range of about 3.4E38.
    const NotANumberCase cases[] = {
        {"EditHk", "", "ButtonOk"},
        {"EditvAir", "abc", "ButtonOk"},
        {"EditAddInt2", "1" + SystemDecimalSeparator() + "5", "ButtonOk"},
        {"EditFMin", "99999999999", "ButtonOk"},
        {"EditvOil2", SystemDecimalSeparator() == "," ? "1.5" : "1,5", "ButtonOk"},
        {"EditvOil", "x1", "ButtonSave"},
        {"EditvAir", "1E39", "ButtonOk"},
        {"EditvOil2", "-1E39", "ButtonSave"},
    };
    SensorRecord stored = recordWithHiddenWords();
    plug(boardToken({{kBoard, {{kSensor, bytesOf(stored)}}}}));
    for (const NotANumberCase& test : cases) {
        SCOPED_TRACE(test.control);
        // Cleared for every case, so the box count and the empty-journal check see only this case.
        boxes.clear();
        token().clearJournal();
        // A fresh copy each time, so the record == stored check is meaningful for every case.
        SensorRecord record = stored;
        runEditor(editor_, importerExporter_, record, kSensor, [&](QWidget& editor) {
            setEditText(editor, test.control, test.text);
            auto& box = child<QLineEdit>(editor, test.control);
            // The page that does not hold the control is shown first, so the editor has to switch
            // back to the control's page by itself.
            auto& pages = child<QTabWidget>(editor, "PageControl1");
            // Another page is showing when the button is pressed.
            pages.setCurrentIndex(pages.widget(0)->isAncestorOf(&box) ? 1 : 0);
            click(editor, test.button);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].title, "Ошибка");
            // The message quotes the rejected text in single quotes; for the empty case that is
            // just ''.
            EXPECT_TRUE(boxes.shown()[0].text.contains("'" + test.text + "'"))
                << boxes.shown()[0].text.toStdString();
            EXPECT_TRUE(pages.currentWidget()->isAncestorOf(&box));
            EXPECT_TRUE(box.hasFocus());
            // The whole rejected text is selected, ready to be typed over.
            EXPECT_EQ(box.selectedText(), test.text);
            EXPECT_TRUE(editor.isVisible());
            click(editor, "ButtonCancel");
        });
        // Nothing reached the token, and no file dialog was asked, so template save also stopped
        // before its dialog.
        EXPECT_TRUE(token().journal().empty());
        EXPECT_TRUE(files.asked().empty());
        EXPECT_EQ(record, stored);
    }
}

TEST_F(EditorSaveTest, AFailedSaveKeepsTheValuesForATemplateSave) {
    SensorRecord record;
    record.setIntWord(12, 31);
    record.setFloatWord(40, 2.5f);
    const SensorRecord opened = record;
    plug(boardToken({{kBoard, {{kSensor, bytesOf(record)}}}}));
    const QString file = tempFile("kept.ini");
    // The template save's file dialog will answer with this path.
    files.answerNext(file);
    // The token refuses the sensor file's contents.
    token().rewriteAnswers([](const emulator::Bytes& command,
                              const emulator::Bytes&) -> std::optional<emulator::Bytes> {
        // Every command whose second byte is 0xD6 gets the two-byte answer 6A 84; nullopt lets all
        // other commands run as usual.
        if (command.size() > 1 && command[1] == 0xD6) return emulator::Bytes{0x6A, 0x84};
        return std::nullopt;
    });
    runEditor(editor_, importerExporter_, record, kSensor, [&](QWidget& editor) {
        setEditText(editor, "EditHk", "32");
        click(editor, "ButtonOk");
        EXPECT_EQ(shownBoxes(boxes),
                  std::vector<QString>{"Ошибка|Ошибка при записи параметров в токен.\n"
                                       "Можете временно сохранить параметры в файл"});
        EXPECT_TRUE(editor.isVisible());
        // The typed value survives the failed Save.
        EXPECT_EQ(editText(editor, "EditHk"), "32");
        // The template save runs after the failure and writes the edited values.
        click(editor, "ButtonSave");
        click(editor, "ButtonCancel");
    });
    // Neither save touched the caller's record, and Cancel closed the editor.
    EXPECT_EQ(record, opened);
    SensorRecord saved;
    ASSERT_TRUE(LoadRecordFromIniFile(file.toStdString(), saved));
    // The ini file holds every word as opened (word 40 is still 2.5), with only word 12 changed to
    // 32.
    SensorRecord expected = opened;
    expected.setIntWord(12, 32);
    EXPECT_EQ(saved, expected);
    // Only the token error box was shown; the template save added none.
    EXPECT_EQ(boxes.shown().size(), 1u);
}

// Save writes to the token the sensors window showed, or to none: with that token pulled out,
// or another token in its reader, nothing is written and the values stay in the editor; with
// the token back, Save writes them.
TEST_F(EditorSaveTest, SaveWaitsForTheTokenTheSensorsWindowShowed) {
    struct Case {
        const char* what;
        std::optional<std::uint32_t> otherToken;  // none: the reader stays empty
    };
    const Case cases[] = {{"token pulled out", std::nullopt},
                          {"another token in the reader", 0x0E0E0E0E}};
    // A record whose words all come from seed 7, so a wrong or partial write shows up in many
    // words.
    const SensorRecord stored = patternRecord(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // The token is plugged anew in each case, so the second case does not start from the first
        // case's token.
        plug(boardToken({{kBoard, {{kSensor, bytesOf(stored)}}}}));
        SensorRecord record = stored;
        std::optional<emulator::TokenState> otherAfter;
        std::optional<emulator::TokenState> shownToken;
        runEditor(editor_, importerExporter_, record, kSensor, [&](QWidget& editor) {
            setEditText(editor, "EditHk", "32");
            // A snapshot of the token the sensors window showed, taken before it is pulled, so
            // that it can be plugged back later.
            shownToken = token().state();
            pull();
            if (c.otherToken)
                plug(boardToken({{kBoard, {{kSensor, bytesOf(stored)}}}}, *c.otherToken));
            const std::optional<emulator::TokenState> otherBefore =
                c.otherToken ? std::optional(token().state()) : std::nullopt;
            click(editor, "ButtonOk");
            EXPECT_EQ(shownBoxes(boxes),
                      std::vector<QString>{"Ошибка|" + WindowTexts::kTokenSwappedBeforeSave});
            EXPECT_TRUE(editor.isVisible());
            EXPECT_EQ(editText(editor, "EditHk"), "32");
            if (c.otherToken) {
                EXPECT_TRUE(token().state() == *otherBefore);
            }
            // With the original state back in the reader, the second Save writes to it and closes
            // the editor.
            plug(*shownToken);  // the right token back
            click(editor, "ButtonOk");
        });
        ASSERT_TRUE(sensorFile(kSensor).has_value());
        EXPECT_EQ(recordOf(*sensorFile(kSensor)).intWord(kHkWord), 32);
        EXPECT_EQ(record.intWord(kHkWord), 32);
        // Only the swap message was shown; the successful Save shows no box.
        EXPECT_EQ(boxes.shown().size(), 1u);
    }
}

TEST_F(EditorSaveTest, CancelAfterChangesLeavesTokenAndRecordAsTheyWere) {
    SensorRecord record = recordWithHiddenWords();
    const SensorRecord opened = record;
    plug(boardToken({{kBoard, {{kSensor, bytesOf(record)}}}}));
    // Cleared so that an empty journal afterwards covers only the editor's own commands.
    token().clearJournal();
    runEditor(editor_, importerExporter_, record, kSensor, [&](QWidget& editor) {
        setEditText(editor, "EditHk", "32");
        child<QCheckBox>(editor, "CheckBoxScan").setChecked(false);
        // Escape closes the editor, discarding both the typed value and the unchecked box.
        pressKey(child<QLineEdit>(editor, "EditHk"), Qt::Key_Escape);  // Отмена
    });
    EXPECT_EQ(record, opened);
    EXPECT_TRUE(token().journal().empty());
}

}  // namespace
}  // namespace windowtest
