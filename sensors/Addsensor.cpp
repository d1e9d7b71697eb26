/*
 * Modal dialog that lists the sensor IDs a board can still take, in a drop-down, and returns the
 * one the user picks. chooseSensor builds the list from SensorCandidates, shows the dialog
 * modally, and maps the chosen row back to that candidate's ID. Button1 closes the dialog with OK,
 * and the list drops open by itself once the dialog is on screen.
 */
#include "sensors/Addsensor.h"

#include <QTimer>

#include "ui_Addsensor.h"

TaddSensor::TaddSensor(QWidget* parent) : Gui::ModalDialog(parent), ui_(new Ui::TaddSensor) {
    ui_->setupUi(this);
    setDefaultButton(ui_->Button1);
    connect(ui_->Button1, &QPushButton::clicked, this, &TaddSensor::Button1Click);
}

TaddSensor::~TaddSensor() = default;

SensorId TaddSensor::chooseSensor(std::span<const SensorId> boardIds) {
    candidates_ = SensorCandidates(boardIds);
    if (candidates_.empty()) return 0;
    ui_->sensorsToAdd->clear();
    for (const SensorCandidate& candidate : candidates_) {
        ui_->sensorsToAdd->addItem(QString::fromStdString(candidate.line));
    }
    // No line starts selected, so a dialog closed without a pick leaves index -1 and returns 0.
    ui_->sensorsToAdd->setCurrentIndex(-1);
    const int result = showModal();
    const int line = ui_->sensorsToAdd->currentIndex();
    if (result != Gui::kModalOk || line < 0) return 0;
    // Rows were added in the order of candidates_, so the row index is also the candidate index.
    return candidates_[static_cast<std::size_t>(line)].id;
}

void TaddSensor::showEvent(QShowEvent* event) {
    Gui::ModalDialog::showEvent(event);
    // Once the dialog is on the screen, so that the list drops down below it.
    QTimer::singleShot(0, ui_->sensorsToAdd, [this] {
        if (isVisible()) ui_->sensorsToAdd->showPopup();
    });
}

void TaddSensor::Button1Click() {
    setModalResult(Gui::kModalOk);
}
