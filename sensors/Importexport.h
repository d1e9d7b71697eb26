#pragma once

// The pair of file dialogs through which sensor records go to and from parameter files.

#include <memory>

#include "sensors/records/sensor_record.h"
#include "ui/framework/file_dialog.h"

// Open dialog for parameter files: existing files only, default extension "ini", starting in
// the program's current directory.
class TImport : public Gui::FileDialog {
  public:
    TImport();
};

// Save dialog for parameter files: default extension "ini".
class TExport : public Gui::FileDialog {
  public:
    TExport();
};

// Each dialog is kept for the object's life and offers the file name last chosen in it.
class TImporterExporter {
  public:
    TImporterExporter();
    virtual ~TImporterExporter();
    TImporterExporter(const TImporterExporter&) = delete;
    TImporterExporter& operator=(const TImporterExporter&) = delete;

    // Asks for a file name and writes record into that file. False when the user cancels or
    // the file cannot be written.
    bool SaveRecordToIni(const SensorRecord& record);
    // Asks for a file and reads a record from it. False when the user cancels or the file is
    // no parameter file; destination is then untouched.
    bool LoadRecordFromIni(SensorRecord& destination);

  private:
    std::unique_ptr<TImport> import_;
    std::unique_ptr<TExport> export_;
};
