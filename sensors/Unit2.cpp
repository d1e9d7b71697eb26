/*
 * Window for the sensors of one board on a token: it lists them and adds, deletes, edits, exports
 * and imports them; in new-board mode it first takes and creates a board number. showBoard sets
 * the slot and mode and then runs the window modally. Each sensor operation first calls
 * tokenUnchanged, which compares the ID now at the slot with tokenId_, last read by
 * readTokenLines, and holds an OperationBracket while it works. All operations share record_:
 * edit, export and import load into it, and add writes it as the new sensor's content.
 * tokenSwapped_ collects any mismatch and becomes the result of showBoard.
 */
#include "sensors/Unit2.h"

#include <algorithm>

#include "sensors/Addsensor.h"
#include "sensors/Importexport.h"
#include "sensors/Unit7.h"
#include "sensors/records/sensor_transfer.h"
#include "store/administration.h"
#include "store/enumeration.h"
#include "store/failures.h"
#include "store/files.h"
#include "store/session.h"
#include "ui/framework/error_display.h"
#include "ui/framework/message_box.h"
#include "ui/framework/pointer_override.h"
#include "ui/framework/token_check.h"
#include "ui/logic/window_texts.h"
#include "ui/number_text/number_text.h"
#include "ui_Unit2.h"

namespace {

// Board numbers from 1 to this value are accepted in newBoard.
constexpr int kHighestBoardNumber = 65533;

void showError(const QString& text, const QString& title = WindowTexts::kErrorTitle) {
    Gui::showMessageBox(text, title, Gui::Buttons::Ok);
}

void showReadError() {
    showError(WindowTexts::kSensorReadFailed);
}

}  // namespace

TForm2::TForm2(QWidget* parent) : Gui::ModalDialog(parent), ui_(new Ui::TForm2) {
    ui_->setupUi(this);
    // If any helper fails to build, all three are dropped together, so a non-null one means all
    // three exist. editClick relies on this when it uses importerExporter_ after checking only
    // editor_.
    try {
        addSensorDialog_ = std::make_unique<TaddSensor>(this);
        editor_ = std::make_unique<TForm7>(this);
        importerExporter_ = std::make_unique<TImporterExporter>();
    } catch (...) {
        addSensorDialog_.reset();
        editor_.reset();
        importerExporter_.reset();
    }
    connect(ui_->Button1, &QPushButton::clicked, this, Gui::guarded(this, &TForm2::newBoard));
    connect(ui_->board, &QLineEdit::returnPressed, this, Gui::guarded(this, &TForm2::moveToList));
    connect(ui_->edit, &QPushButton::clicked, this, Gui::guarded(this, &TForm2::editClick));
    connect(ui_->add, &QPushButton::clicked, this, Gui::guarded(this, &TForm2::addSensors));
    connect(ui_->del, &QPushButton::clicked, this, Gui::guarded(this, &TForm2::delClick));
    connect(ui_->exportFile, &QPushButton::clicked, this,
            Gui::guarded(this, &TForm2::exportFileClick));
    connect(ui_->importFile, &QPushButton::clicked, this,
            Gui::guarded(this, &TForm2::importFileClick));
}

TForm2::~TForm2() = default;

bool TForm2::showBoard(std::uint16_t slot, std::uint16_t board, bool isNew,
                       std::optional<std::uint32_t> tokenId) {
    // Per-call state is reset here, so a swap found in an earlier call does not carry over to this
    // one.
    slot_ = slot;
    callerTokenId_ = tokenId;
    tokenSwapped_ = false;
    ui_->sensorsList->clear();
    // An existing board is accepted at once. A new one keeps the sensor buttons off until a number
    // is accepted.
    boardAccepted_ = !isNew;
    setSensorButtonsEnabled(boardAccepted_);
    if (isNew) {
        ui_->board->clear();
        ui_->board->setReadOnly(false);
        ui_->Button1->show();
        ui_->board->setFocus();
        // The lines name the token the new board goes to, never the one the window showed
        // last; when it cannot be read they stay empty, and the creation reports the token.
        try {
            readTokenLines();
        } catch (...) {
            ui_->slotInfo->clear();
            ui_->freeSpace->clear();
        }
    } else {
        ui_->board->setReadOnly(true);
        ui_->Button1->hide();
        ui_->board->setText(QString::number(board));
        boardNumber_ = board;
        // refreshSensors also reads tokenId_, which the later swap checks compare against.
        refreshSensors();
    }
    showModal();
    return !tokenSwapped_;
}

void TForm2::disableControls() {
    Gui::setControlsEnabled(this, false);
}

void TForm2::enableControls() {
    Gui::setControlsEnabled(this, true);
    // Enabling every control after an operation would also turn on the sensor buttons, so they are
    // set back to match boardAccepted_.
    setSensorButtonsEnabled(boardAccepted_);
}

void TForm2::setSensorButtonsEnabled(bool enabled) {
    for (QPushButton* button : {ui_->edit, ui_->add, ui_->del, ui_->exportFile, ui_->importFile}) {
        button->setEnabled(enabled);
    }
}

void TForm2::readTokenLines() {
    // tokenId_ is read again on each refresh, so after a swap has been reported the window works
    // on the token that is now at the slot.
    tokenId_ = ReadTokenId(slot_);
    ui_->slotInfo->setText(
        WindowTexts::selectedTokenLine(tokenId_, QString::fromStdString(ReadTokenName(slot_))));
    ui_->freeSpace->setText(WindowTexts::freeSpaceLine(ReadTokenFreeSpace(slot_)));
}

void TForm2::refreshSensors() {
    try {
        readTokenLines();
        std::vector<FileId> listing = ListDirectory(FilePath{boardNumber_}, slot_);
        std::sort(listing.begin(), listing.end());
        // Cleared first, so entries past the listing read as 0 in selectedId.
        sensorIds_.fill(0);
        boardListing_ = listing;
        ui_->sensorsList->clear();
        // A board written by other means may hold more: those get no line.
        const std::size_t lines = std::min(listing.size(), sensorIds_.size());
        for (std::size_t j = 0; j < lines; ++j) {
            sensorIds_[j] = listing[j];
            ui_->sensorsList->addItem(QString::fromStdString(SensorListLine(listing[j])));
        }
        if (lines > 0) ui_->sensorsList->setCurrentRow(0);
    } catch (...) {
        // With the list emptied, selectedId returns 0 whatever sensorIds_ still holds from before.
        showTokenError();
        ui_->sensorsList->clear();
    }
}

// On a mismatch it reports the swap, sets tokenSwapped_ and reloads the list from the token now
// present, then returns false so the caller stops.
bool TForm2::tokenUnchanged() {
    try {
        const Gui::BusyPointer busy;
        if (ReadTokenId(slot_) == tokenId_) return true;
    } catch (...) {
        // A token that cannot be read counts as changed.
    }
    showError(WindowTexts::kTokenSwapped);
    tokenSwapped_ = true;
    refreshSensors();
    return false;
}

SensorId TForm2::selectedId() const {
    const int line = ui_->sensorsList->currentRow();
    // currentRow can stay set while no line is selected, so the selection itself is checked too.
    if (line < 0 || !ui_->sensorsList->item(line)->isSelected()) return 0;
    return sensorIds_[static_cast<std::size_t>(line)];
}

void TForm2::showTokenError() {
    showError(WindowTexts::kSensorsTokenError);
}

void TForm2::newBoard() {
    const QString text = ui_->board->text();
    if (text.isEmpty()) return;
    const std::optional<std::int32_t> number = TextToInteger(text);
    // In new-board mode every number is checked, also the one last shown (or 0 at first use).
    if (boardAccepted_ && number && *number == boardNumber_) return;
    // For example, "0", "65534" and "abc" are rejected, and "12" is accepted.
    if (!number || *number < 1 || *number > kHighestBoardNumber) {
        showError(WindowTexts::kBadBoardNumber, WindowTexts::kBadBoardNumberTitle);
        ui_->board->setFocus();
        return;
    }
    // The board goes onto the token the caller showed, or nowhere. A caller that shows no
    // token has nothing to check, and the creation fails on its own.
    if (callerTokenId_ &&
        !Gui::confirmShownToken(slot_, callerTokenId_, WindowTexts::kTokenListStale)) {
        // Makes showBoard return false, so the caller knows its token list is out of date.
        tokenSwapped_ = true;
        return;
    }
    // The bracket lasts to the end of the function and covers both the creation and the refresh.
    const Gui::OperationBracket bracket(*this);
    ui_->board->setReadOnly(true);
    ui_->Button1->hide();
    // The range check above makes this narrowing lossless.
    boardNumber_ = static_cast<std::uint16_t>(*number);
    boardAccepted_ = true;
    try {
        MakeDirectory(FilePath{boardNumber_}, slot_);
        refreshSensors();
    } catch (...) {
        showTokenError();
    }
}

void TForm2::moveToList() {
    newBoard();
}

void TForm2::addSensors() {
    if (!boardAccepted_ || !addSensorDialog_ || !tokenUnchanged()) return;
    const Gui::OperationBracket bracket(*this);
    // The full listing is passed, so IDs on the board that have no line are not offered again.
    const SensorId id = addSensorDialog_->chooseSensor(boardListing_);
    if (id != 0) {
        try {
            // The new sensor starts as a copy of the record that last went through the window.
            WriteDataFile(FilePath{boardNumber_, id}, record_.bytes().data(),
                          SensorRecord::kByteCount, slot_);
        } catch (const rtError& error) {
            // A create failure is shown as no room for another sensor; any other error is shown as
            // a token error.
            if (error.code == failure::kCreateFailed.code) {
                showError(WindowTexts::kNoRoomForSensor);
            } else {
                showTokenError();
            }
        } catch (...) {
            showTokenError();
        }
    }
    // Runs in every case, cancel included, so the list matches the token again.
    refreshSensors();
}

void TForm2::delClick() {
    if (selectedId() == 0 || !tokenUnchanged()) return;
    const Gui::OperationBracket bracket(*this);
    try {
        DeleteTokenFile(FilePath{boardNumber_, selectedId()}, slot_);
    } catch (...) {
        showTokenError();
    }
    refreshSensors();
}

void TForm2::editClick() {
    if (selectedId() == 0 || !editor_ || !tokenUnchanged()) return;
    const Gui::OperationBracket bracket(*this);
    const SensorId id = selectedId();
    // The record is read fresh from the token into record_ before the editor opens it.
    if (ReadSensorRecord(slot_, boardNumber_, id, record_)) {
        editor_->editRecord(slot_, boardNumber_, *importerExporter_, record_, id, tokenId_);
    } else {
        showReadError();
    }
}

void TForm2::exportFileClick() {
    if (selectedId() == 0 || !importerExporter_ || !tokenUnchanged()) return;
    const Gui::OperationBracket bracket(*this);
    // Reads the sensor from the token first, so the file holds what is on the token and not an
    // older record_.
    if (!ReadSensorRecord(slot_, boardNumber_, selectedId(), record_)) {
        showReadError();
    } else if (!importerExporter_->SaveRecordToIni(record_)) {
        showError(WindowTexts::kIniSaveFailed);
    }
}

void TForm2::importFileClick() {
    if (selectedId() == 0 || !importerExporter_ || !tokenUnchanged()) return;
    const Gui::OperationBracket bracket(*this);
    // On success record_ holds the imported record, so a later add also starts from it.
    if (!importerExporter_->LoadRecordFromIni(record_)) {
        showError(WindowTexts::kIniLoadFailed);
    } else if (!WriteSensorRecord(slot_, boardNumber_, selectedId(), record_)) {
        showError(WindowTexts::kSensorWriteFailed);
    }
}
