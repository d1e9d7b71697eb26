#pragma once

// Opening the parameter editor on a record and acting on it.

#include <QLineEdit>
#include <QString>
#include <functional>

#include "sensors/Importexport.h"
#include "sensors/Unit7.h"
#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_record.h"
#include "tests/sensor_windows/sensor_fixture.h"
#include "tests/support/modal_script.h"

namespace windowtest {

// Opens editor on record (sensor id of board kBoard in slot kSlot) and runs actions, which
// must leave the editor closed (by "Save" or "Отмена").
inline void runEditor(TForm7& editor, TImporterExporter& importerExporter, SensorRecord& record,
                      SensorId id, const std::function<void(QWidget&)>& actions) {
    ModalScript script;
    script.on("TForm7", actions);
    editor.editRecord(kSlot, kBoard, importerExporter, record, id, kTokenId);
    EXPECT_TRUE(script.finished()) << script.failure().toStdString();
}

inline QString editText(QWidget& editor, const char* name) {
    return child<QLineEdit>(editor, name).text();
}

inline void setEditText(QWidget& editor, const char* name, const QString& text) {
    child<QLineEdit>(editor, name).setText(text);
}

}  // namespace windowtest
