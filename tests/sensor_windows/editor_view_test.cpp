// The parameter editor without a token: how it shows a record, its layout, its templates.

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "sensors/records/ini_record.h"
#include "sensors/records/sensor_words.h"
#include "tests/sensor_windows/editor_script.h"
#include "ui/number_text/number_text.h"

namespace windowtest {
namespace {

// Opens the parameter editor with no token present and checks how it shows a record: the float
// text and decimal separator, which control holds which word, the read-only tank name, the page it
// opens on, the order and fit of each page, field lengths, and template loading and saving through
// file dialogs. Each test builds a SensorRecord and hands it to runEditor. The script then
// inspects the modal editor and ends with Cancel, sometimes after a template action. Captions,
// pages and order are compared with kSensorWords, EditorPageTitle and WordsOnEditorPage, not with
// fixed strings. The single editor_ form is reused by every runEditor call within a test.
class EditorViewTest : public WindowTest {
  protected:
    TImporterExporter importerExporter_;
    TForm7 editor_;
};

// The examples are written with a comma; the editor uses the system's separator.
QString withSystemSeparator(QString text) {
    // Every comma is replaced, so under a point separator "2,345679E+0007" becomes
    // "2.345679E+0007".
    return text.replace(',', SystemDecimalSeparator());
}

TEST_F(EditorViewTest, TheSystemsSeparatorIsTheLocalesOne) {
    const char* locale = std::getenv("LC_ALL");
    // Without LC_ALL the expected separator is unknown, so the test is skipped instead of failing.
    if (locale == nullptr) GTEST_SKIP() << "the locale is set by LC_ALL";
    const bool russian = QString(locale).startsWith("ru_RU");
    // Any locale other than ru_RU* expects a point.
    EXPECT_EQ(SystemDecimalSeparator(), russian ? "," : ".");
}

struct FloatTextCase {
    float value;
    QString text;  // with a comma for the separator
};

TEST_F(EditorViewTest, FloatsShowInTheGeneralFormatWithSevenDigits) {
    // Seven significant digits: 1234567 fits as written, 23456789 needs eight and so turns into
    // 2,345679E+0007 with a four-digit exponent, and 0.000001 also switches to exponent form.
    const FloatTextCase cases[] = {
        {1.5f, "1,5"},
        {0.1f, "0,1"},
        {0.0f, "0"},
        {1234567.0f, "1234567"},
        {23456789.0f, "2,345679E+0007"},
        {0.000001f, "1E-0006"},
        {-7.25f, "-7,25"},
    };
    for (const FloatTextCase& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        SensorRecord record;
        // Word 29 is the one shown in EditvAir.
        record.setFloatWord(29, test.value);
        runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
            EXPECT_EQ(editText(editor, "EditvAir"), withSystemSeparator(test.text));
            click(editor, "ButtonCancel");
        });
    }
}

TEST_F(EditorViewTest, ShowsEachWordInTheControlTaggedWithItsNumber) {
    SensorRecord record;
    record.setIntWord(2, 5);
    // Word 2 = 5 and word 14 = -1 show as checked boxes and word 8 = 0 as unchecked, so any
    // nonzero value counts as set.
    record.setIntWord(8, 0);
    record.setIntWord(14, -1);
    record.setIntWord(3, 77);
    record.setIntWord(12, 31);
    record.setFloatWord(45, 2.5f);
    record.setIntWord(60, -7);
    record.setIntWord(63, 2147483647);
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        EXPECT_TRUE(child<QCheckBox>(editor, "CheckBoxScan").isChecked());
        EXPECT_FALSE(child<QCheckBox>(editor, "CheckBoxRefMode").isChecked());
        EXPECT_TRUE(child<QCheckBox>(editor, "CheckBoxIBB").isChecked());
        EXPECT_EQ(editText(editor, "EditHk"), "31");
        EXPECT_EQ(editText(editor, "EditminEmal"), withSystemSeparator("2,5"));
        EXPECT_EQ(editText(editor, "EditAddInt1"), "-7");
        // The largest 32-bit int, 2147483647, is shown in full.
        EXPECT_EQ(editText(editor, "EditAddInt4"), "2147483647");
        // Word 29 was never set, so it shows as a plain 0.
        EXPECT_EQ(editText(editor, "EditvOil"), "0");
        // The label shows the board number passed to the editor, not word 3, which holds 77.
        EXPECT_EQ(child<QLabel>(editor, "boardNum").text(), "Плата номер: 5");
        click(editor, "ButtonCancel");
    });
}

struct TankNameCase {
    SensorId id;
    QString text;
};

TEST_F(EditorViewTest, TheTankNameBoxShowsTheSensorReadOnly) {
    const TankNameCase cases[] = {
        {0x1001, "1 (ЗКВ700.00)"},
        {0x2002, "3 (ЗКВ700.22)"},
        {0x200F, "16 (ЗКВ700.22)"},
    };
    for (const TankNameCase& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        SensorRecord record;
        // Word 3 is 9 in every case, yet the text differs, so it follows the sensor id alone.
        record.setIntWord(3, 9);
        runEditor(editor_, importerExporter_, record, test.id, [&](QWidget& editor) {
            auto& tankName = child<QLineEdit>(editor, "EditTankName");
            EXPECT_EQ(tankName.text(), test.text);
            EXPECT_TRUE(tankName.isReadOnly());
            click(editor, "ButtonCancel");
        });
    }
}

TEST_F(EditorViewTest, OpensOnTheTuningPageFirstAndThenOnThePageLastShown) {
    SensorRecord record;
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        auto& pages = child<QTabWidget>(editor, "PageControl1");
        EXPECT_EQ(pages.tabText(pages.currentIndex()), "Настроечные");
        // Index 3 is chosen before Cancel; the second run expects the reused form to reopen on
        // that page.
        pages.setCurrentIndex(3);
        click(editor, "ButtonCancel");
    });
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        auto& pages = child<QTabWidget>(editor, "PageControl1");
        EXPECT_EQ(pages.tabText(pages.currentIndex()), "Дополнительные");
        click(editor, "ButtonCancel");
    });
}

// The page a control stands on: the title of its tab.
QString pageOf(QWidget& editor, const QWidget& control) {
    auto& pages = child<QTabWidget>(editor, "PageControl1");
    for (int i = 0; i < pages.count(); ++i) {
        if (pages.widget(i)->isAncestorOf(&control)) return pages.tabText(i);
    }
    // An empty title means the control is on no page.
    return {};
}

QString fromView(std::string_view text) {
    // The length is passed explicitly, so the view need not end in a terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TEST_F(EditorViewTest, EveryWordWithACaptionHasOneControlOnItsPageBesideItsLabel) {
    SensorRecord record;
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        std::set<int> tags;
        for (QLabel* label : editor.findChildren<QLabel*>()) {
            if (label->buddy() == nullptr) continue;
            // A missing or non-numeric tag converts to 0, which the next check rejects.
            const int word = label->buddy()->property("tag").toInt();
            ASSERT_GT(word, 0) << label->objectName().toStdString();
            // at() throws on a word number beyond the table.
            const SensorWord& entry = kSensorWords.at(static_cast<std::size_t>(word));
            SCOPED_TRACE(word);
            // insert fails for a word number seen before, so two controls tagged with the same
            // word fail the test.
            EXPECT_TRUE(tags.insert(word).second);
            EXPECT_EQ(label->text(), fromView(entry.caption));
            EXPECT_EQ(pageOf(editor, *label->buddy()), fromView(EditorPageTitle(entry.page)));
            const bool isFlag = qobject_cast<QCheckBox*>(label->buddy()) != nullptr;
            // A control is a checkbox exactly when its word is a Flag.
            EXPECT_EQ(isFlag, entry.kind == WordKind::Flag);
        }
        std::set<int> captioned;
        for (const SensorWord& entry : kSensorWords) {
            // The set of captioned words is every table entry placed on a page other than None.
            if (entry.page != EditorPage::None) captioned.insert(entry.number);
        }
        // Together with the duplicate check, this proves each captioned word has exactly one
        // labelled control and no control is left over.
        EXPECT_EQ(tags, captioned);
        click(editor, "ButtonCancel");
    });
}

// The report lists each page's words in the order WordsOnEditorPage gives; the editor shows
// them in that order, column by column, top to bottom.
TEST_F(EditorViewTest, EachPageShowsItsWordsInTheOrderOfTheirLabels) {
    SensorRecord record;
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        auto& pages = child<QTabWidget>(editor, "PageControl1");
        ASSERT_EQ(pages.count(), static_cast<int>(kEditorPages.size()));
        for (int i = 0; i < pages.count(); ++i) {
            SCOPED_TRACE(pages.tabText(i).toStdString());
            EXPECT_EQ(pages.tabText(i), fromView(EditorPageTitle(kEditorPages[i])));
            pages.setCurrentIndex(i);
            // Lets the newly shown page lay itself out before positions are read.
            QApplication::processEvents();
            std::vector<QLabel*> labels;
            for (QLabel* label : pages.currentWidget()->findChildren<QLabel*>()) {
                if (label->buddy() != nullptr) labels.push_back(label);
            }
            std::sort(labels.begin(), labels.end(), [&](QLabel* a, QLabel* b) {
                const QPoint pa = a->mapTo(pages.currentWidget(), QPoint());
                const QPoint pb = b->mapTo(pages.currentWidget(), QPoint());
                // Sorting by x before y gives column order: the left column top to bottom, then
                // the next column.
                return std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y());
            });
            std::vector<int> shown;
            for (QLabel* label : labels) shown.push_back(label->buddy()->property("tag").toInt());
            EXPECT_EQ(shown, WordsOnEditorPage(kEditorPages[i]));
        }
        click(editor, "ButtonCancel");
    });
}

TEST_F(EditorViewTest, EveryPageFitsASmallScreenWithNoLabelCut) {
    // The frame, title bar included, has to fit within 1366 by 768 on every page.
    const QSize smallScreen(1366, 768);
    SensorRecord record;
    record.setFloatWord(29, -1.234567e-30f);  // the widest text a float can take
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        auto& pages = child<QTabWidget>(editor, "PageControl1");
        for (int i = 0; i < pages.count(); ++i) {
            SCOPED_TRACE(pages.tabText(i).toStdString());
            pages.setCurrentIndex(i);
            QApplication::processEvents();
            EXPECT_LE(editor.frameGeometry().width(), smallScreen.width());
            EXPECT_LE(editor.frameGeometry().height(), smallScreen.height());
            for (QLabel* label : pages.currentWidget()->findChildren<QLabel*>()) {
                // A label narrower than its size hint would cut its text.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
        auto& vAir = child<QLineEdit>(editor, "EditvAir");
        // EditvAir is wide enough for the widest float text.
        EXPECT_GE(vAir.width(), vAir.fontMetrics().horizontalAdvance(vAir.text()));
        click(editor, "ButtonCancel");
    });
}

TEST_F(EditorViewTest, ALongValueIsShownWholeAndTypingStaysLimited) {
    SensorRecord record;
    record.setIntWord(4, 1234567);
    const QString file = tempFile("long.ini");
    files.answerNext(file);
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        // A value of seven digits is shown whole, even though typing is limited to five
        // characters.
        EXPECT_EQ(editText(editor, "EditLengthSensor"), "1234567");
        click(editor, "ButtonSave");
        click(editor, "ButtonCancel");
    });
    SensorRecord saved;
    ASSERT_TRUE(LoadRecordFromIniFile(file.toStdString(), saved));
    // The template save writes the long value unchanged.
    EXPECT_EQ(saved.intWord(4), 1234567);

    record.setIntWord(4, 120);
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        // With a value that fits, the box allows at most five typed characters.
        EXPECT_EQ(child<QLineEdit>(editor, "EditLengthSensor").maxLength(), 5);
        click(editor, "ButtonCancel");
    });
}

struct TemplateLoadCase {
    const char* name;
    bool fileChosen;
    std::vector<QString> boxes;
    QString hk;        // EditHk afterwards
    QString tankName;  // EditTankName afterwards
};

TEST_F(EditorViewTest, ALoadedTemplateReplacesTheValuesAndAFailedOneRestoresThem) {
    SensorRecord fromFile;
    fromFile.setIntWord(12, 42);
    // The comment states that word 3 is never loaded; the loaded case expects EditTankName to show
    // "0" instead of the file's 5.
    fromFile.setIntWord(3, 5);  // never loaded
    const QString file = tempFile("template.ini");
    ASSERT_TRUE(SaveRecordToIniFile(file.toStdString(), fromFile));
    const TemplateLoadCase cases[] = {
        {"loaded", true, {}, "42", "0"},
        {"cancelled", false, {"Ошибка|Ошибка при загрузке ini-файла."}, "31", "7"},
    };
    for (const TemplateLoadCase& test : cases) {
        SCOPED_TRACE(test.name);
        boxes.clear();
        if (test.fileChosen) {
            files.answerNext(file);
        } else {
            files.cancelNext();
        }
        SensorRecord record;
        record.setIntWord(12, 31);
        record.setIntWord(3, 7);
        const SensorRecord opened = record;
        runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
            setEditText(editor, "EditHk", "99");
            click(editor, "ButtonLoad");
            EXPECT_EQ(editText(editor, "EditHk"), test.hk);
            EXPECT_EQ(editText(editor, "EditTankName"), test.tankName);
            click(editor, "ButtonCancel");
        });
        EXPECT_EQ(shownBoxes(boxes), test.boxes);
        // Cancel follows in both cases, so the caller's record keeps its opened values.
        EXPECT_EQ(record, opened);
    }
}

TEST_F(EditorViewTest, ACancelledTemplateSaveShowsItsMessage) {
    files.cancelNext();
    SensorRecord record;
    runEditor(editor_, importerExporter_, record, 0x2000, [&](QWidget& editor) {
        click(editor, "ButtonSave");
        click(editor, "ButtonCancel");
    });
    // A cancelled save dialog shows its own error box.
    EXPECT_EQ(shownBoxes(boxes), std::vector<QString>{"Ошибка|Ошибка при выгрузке ini-файла."});
}

}  // namespace
}  // namespace windowtest
