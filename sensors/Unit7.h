#pragma once

// The parameter editor: shows one sensor's record on four pages, writes it to the token on
// Save, and moves the values to and from parameter files ("Шаблоны").

#include <cstdint>
#include <memory>

#include "sensors/Importexport.h"
#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_record.h"
#include "ui/framework/modal_dialog.h"

namespace Ui {
class TForm7;
}

class TForm7 : public Gui::ModalDialog {
    Q_OBJECT

  public:
    explicit TForm7(QWidget* parent = nullptr);
    ~TForm7() override;

    // Shows callerRecord for the sensor (board, sensorId) of the token in slot, whose ID is
    // tokenId, and returns when the dialog closes. After a successful Save the token's file
    // and callerRecord hold the saved values; otherwise callerRecord is unchanged. Save writes
    // only while the token at the slot has that ID.
    void editRecord(std::uint16_t slot, std::uint16_t board, TImporterExporter& importerExporter,
                    SensorRecord& callerRecord, SensorId sensorId, std::uint32_t tokenId);

  private:
    void ButtonOkClick();
    void ButtonLoadClick();
    void ButtonSaveClick();
    void ButtonCancelClick();
    // The record the controls hold. A box that holds no number is shown (its page, the focus,
    // its text selected) before the failure goes on to the error display.
    SensorRecord recordFromControls();
    void showControl(QWidget& control);
    void centreOnScreen();

    std::uint16_t slot_ = 0;
    std::uint16_t boardNumber_ = 0;
    SensorId sensorId_ = 0;
    std::uint32_t tokenId_ = 0;
    SensorRecord* callerRecord_ = nullptr;
    SensorRecord workRecord_;
    TImporterExporter* importerExporter_ = nullptr;
    std::unique_ptr<Ui::TForm7> ui_;
};
