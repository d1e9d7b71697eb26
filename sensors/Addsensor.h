#pragma once

// The add-sensor dialog: offers the sensor IDs still free on a board and returns the one the
// user chose.

#include <memory>
#include <span>
#include <vector>

#include "sensors/records/sensor_candidates.h"
#include "sensors/records/sensor_ids.h"
#include "ui/framework/modal_dialog.h"

namespace Ui {
class TaddSensor;
}

class TaddSensor : public Gui::ModalDialog {
    Q_OBJECT

  public:
    explicit TaddSensor(QWidget* parent = nullptr);
    ~TaddSensor() override;

    // boardIds: the IDs the board holds. Returns the chosen ID, or 0 when the user chose none
    // or every sensor exists (the dialog is then not shown).
    SensorId chooseSensor(std::span<const SensorId> boardIds);

  protected:
    // Drops the list down as soon as the dialog shows.
    void showEvent(QShowEvent* event) override;

  private:
    void Button1Click();

    std::unique_ptr<Ui::TaddSensor> ui_;
    std::vector<SensorCandidate> candidates_;
};
