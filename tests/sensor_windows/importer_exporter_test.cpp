// The parameter file dialogs: what they ask, the name they keep, and what reaches the file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "sensors/Importexport.h"
#include "sensors/records/ini_record.h"
#include "ui/framework/file_dialog.h"

namespace windowtest {
namespace {

class ImporterExporterTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return directory_.filePath(name); }

    QTemporaryDir directory_;
    Gui::FileDialogRecorder files_;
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
    files_.answerNext(path("first"));
    files_.answerNext(path("second.ini"));
    files_.answerNext(path("first.ini"));
    ASSERT_TRUE(importerExporter_.SaveRecordToIni(sampleRecord()));
    ASSERT_TRUE(importerExporter_.SaveRecordToIni(sampleRecord()));
    SensorRecord loaded;
    ASSERT_TRUE(importerExporter_.LoadRecordFromIni(loaded));

    const auto& asked = files_.asked();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, Gui::FileDialog::Kind::Save);
    EXPECT_EQ(asked[0].defaultExtension, "ini");
    EXPECT_EQ(asked[0].initialDirectory, "");
    EXPECT_EQ(asked[0].fileName, "");
    EXPECT_EQ(asked[1].fileName, path("first.ini"));  // the extension was added
    EXPECT_EQ(asked[2].kind, Gui::FileDialog::Kind::Open);
    EXPECT_EQ(asked[2].defaultExtension, "ini");
    EXPECT_EQ(asked[2].initialDirectory, ".");
    EXPECT_EQ(loaded, sampleRecord());
}

TEST_F(ImporterExporterTest, ARecordSavedLoadsBackAndTheOpenDialogKeepsItsOwnName) {
    files_.answerNext(path("saved.ini"));
    files_.answerNext(path("saved.ini"));
    files_.answerNext(path("saved.ini"));
    ASSERT_TRUE(importerExporter_.SaveRecordToIni(sampleRecord()));
    SensorRecord loaded;
    ASSERT_TRUE(importerExporter_.LoadRecordFromIni(loaded));
    ASSERT_TRUE(importerExporter_.LoadRecordFromIni(loaded));
    EXPECT_EQ(loaded, sampleRecord());
    EXPECT_EQ(files_.asked()[1].fileName, "");
    EXPECT_EQ(files_.asked()[2].fileName, path("saved.ini"));
}

TEST_F(ImporterExporterTest, FailedLoadsLeaveTheDestinationUntouched) {
    QFile noSection(path("other.ini"));
    ASSERT_TRUE(noSection.open(QIODevice::WriteOnly));
    noSection.write("[Other]\n4=120\n");
    noSection.close();
    files_.cancelNext();
    files_.answerNext(path("missing.ini"));
    files_.answerNext(path("other.ini"));
    const SensorRecord before = sampleRecord();
    for (const char* situation : {"cancelled", "missing file", "no section"}) {
        SCOPED_TRACE(situation);
        SensorRecord destination = before;
        EXPECT_FALSE(importerExporter_.LoadRecordFromIni(destination));
        EXPECT_EQ(destination, before);
    }
}

TEST_F(ImporterExporterTest, ACancelledSaveWritesNothing) {
    files_.cancelNext();
    EXPECT_FALSE(importerExporter_.SaveRecordToIni(sampleRecord()));
    EXPECT_TRUE(QDir(directory_.path()).isEmpty());
}

}  // namespace
}  // namespace windowtest
