/*
 * Moves sensor records to and from ini files through an open dialog and a save dialog, each kept
 * for the object's life. Each transfer runs its dialog first and returns false if the user
 * cancels. Otherwise it converts the chosen name to the local file-system encoding and hands it to
 * the ini record functions.
 */
#include "sensors/Importexport.h"

#include <QFile>

#include "sensors/records/ini_record.h"

namespace {

constexpr const char* kIniExtension = "ini";

// QFile::encodeName gives the 8-bit local encoding of the name, which the std::string file
// functions expect.
std::string localPath(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

}  // namespace

TImport::TImport() : Gui::FileDialog(Kind::Open) {
    defaultExtension = kIniExtension;
    initialDirectory = QStringLiteral(".");
}

TExport::TExport() : Gui::FileDialog(Kind::Save) {
    defaultExtension = kIniExtension;
}

TImporterExporter::TImporterExporter()
    : import_(std::make_unique<TImport>()), export_(std::make_unique<TExport>()) {}

TImporterExporter::~TImporterExporter() = default;

bool TImporterExporter::SaveRecordToIni(const SensorRecord& record) {
    // execute returns false when the user cancels the dialog.
    if (!export_->execute()) return false;
    return SaveRecordToIniFile(localPath(export_->fileName), record);
}

bool TImporterExporter::LoadRecordFromIni(SensorRecord& destination) {
    if (!import_->execute()) return false;
    return LoadRecordFromIniFile(localPath(import_->fileName), destination);
}
