// The parameter file dialogs: what they ask, the name they keep, and what reaches the file.

#include <QDir>
#include <QFile>

#include "sensors/Importexport.h"
#include "sensors/records/ini_record.h"
#include "tests/support/window_fixture.h"

namespace windowtest {
namespace {

// Drives TImporterExporter's save and load of a SensorRecord through ini files with scripted file
// dialogs. The fixture's files answers each dialog in order, with a path or a cancel, and records
// what each dialog asked: its kind, default extension, starting folder and offered name. The tests
// check that a record saved then loads back equal, that each dialog remembers its own last name,
// that failed loads leave the destination unchanged, and that a cancelled save writes nothing.
class ImporterExporterTest : public WindowTest {
  protected:
    TImporterExporter importerExporter_;
};

SensorRecord sampleRecord() {
    SensorRecord record;
    record.setIntWord(2, 1);
    record.setIntWord(4, 120);
    record.setFloatWord(29, 1.5f);
    return record;
}

TEST_F(ImporterExporterTest, DialogsAskWithTheirSettingsAndOfferTheNameLastChosen) {
    // The first answer has no extension; the second save's dialog offers it with ".ini" added.
    files.answerNext(tempFile("first"));
    files.answerNext(tempFile("second.ini"));
    files.answerNext(tempFile("first.ini"));
    ASSERT_TRUE(importerExporter_.SaveRecordToIni(sampleRecord()));
    ASSERT_TRUE(importerExporter_.SaveRecordToIni(sampleRecord()));
    SensorRecord loaded;
    // The load opens first.ini, written by the first save, so it reads back sampleRecord.
    ASSERT_TRUE(importerExporter_.LoadRecordFromIni(loaded));

    const auto& asked = files.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, Gui::FileDialog::Kind::Save);
    EXPECT_EQ(asked[0].defaultExtension, "ini");
    EXPECT_EQ(asked[0].initialDirectory, "");
    EXPECT_EQ(asked[0].fileName, "");
    EXPECT_EQ(asked[1].fileName, tempFile("first.ini"));  // the extension was added
    EXPECT_EQ(asked[2].kind, Gui::FileDialog::Kind::Open);
    EXPECT_EQ(asked[2].defaultExtension, "ini");
    // Save starts in an empty folder, load in ".".
    EXPECT_EQ(asked[2].initialDirectory, ".");
    EXPECT_EQ(loaded, sampleRecord());
}

TEST_F(ImporterExporterTest, ARecordSavedLoadsBackAndTheOpenDialogKeepsItsOwnName) {
    files.answerNext(tempFile("saved.ini"));
    files.answerNext(tempFile("saved.ini"));
    files.answerNext(tempFile("saved.ini"));
    ASSERT_TRUE(importerExporter_.SaveRecordToIni(sampleRecord()));
    SensorRecord loaded;
    ASSERT_TRUE(importerExporter_.LoadRecordFromIni(loaded));
    ASSERT_TRUE(importerExporter_.LoadRecordFromIni(loaded));
    EXPECT_EQ(loaded, sampleRecord());
    // The first open dialog offers no name even after a save, so the two dialogs keep separate
    // names.
    EXPECT_EQ(files.asked()[1].fileName, "");
    EXPECT_EQ(files.asked()[2].fileName, tempFile("saved.ini"));
}

TEST_F(ImporterExporterTest, FailedLoadsLeaveTheDestinationUntouched) {
    QFile noSection(tempFile("other.ini"));
    ASSERT_TRUE(noSection.open(QIODevice::WriteOnly));
    noSection.write("[Other]\n4=120\n");
    noSection.close();
    files.cancelNext();
    files.answerNext(tempFile("missing.ini"));
    // The three answers are used in order: a cancel, a path that does not exist, and a file with
    // only an [Other] section.
    files.answerNext(tempFile("other.ini"));
    const SensorRecord before = sampleRecord();
    for (const char* situation : {"cancelled", "missing file", "no section"}) {
        SCOPED_TRACE(situation);
        SensorRecord destination = before;
        EXPECT_FALSE(importerExporter_.LoadRecordFromIni(destination));
        EXPECT_EQ(destination, before);
    }
}

TEST_F(ImporterExporterTest, ACancelledSaveWritesNothing) {
    files.cancelNext();
    EXPECT_FALSE(importerExporter_.SaveRecordToIni(sampleRecord()));
    // The temporary folder stays empty.
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());
}

}  // namespace
}  // namespace windowtest
