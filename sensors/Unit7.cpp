/*
 * A modal editor for one sensor record. editRecord stores where the record lives and pointers to
 * the caller's record and the importer/exporter, fills the tagged controls, then shows the dialog.
 * Ok turns the controls into workRecord_ and writes it to the token only after the shown-token
 * check passes. It copies workRecord_ into the caller's record only when that write succeeded.
 * Load and Save move values between the controls and a parameter file and never touch the token or
 * the caller's record.
 */
#include "sensors/Unit7.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

#include "sensors/record_controls.h"
#include "sensors/records/sensor_transfer.h"
#include "sensors/records/sensor_words.h"
#include "ui/framework/error_display.h"
#include "ui/framework/message_box.h"
#include "ui/framework/pointer_override.h"
#include "ui/framework/token_check.h"
#include "ui/logic/window_texts.h"
#include "ui_Unit7.h"

namespace {

// Each label names the word of the control it stands beside.
void captionLabels(const QWidget& form) {
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // Only labels tied to a control by a buddy get a caption. A buddy with tag 0 leaves its
        // label with the text the form gave it.
        if (label->buddy() == nullptr) continue;
        const int word = ControlTag(*label->buddy());
        if (word == 0) continue;
        const std::string_view caption = kSensorWords.at(static_cast<std::size_t>(word)).caption;
        label->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }
}

}  // namespace

TForm7::TForm7(QWidget* parent) : Gui::ModalDialog(parent), ui_(new Ui::TForm7) {
    ui_->setupUi(this);
    // A fixed border with no system buttons: the dialog is left through its two buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // With a fixed size, the dialog takes its layout's size hint and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    captionLabels(*this);
    setDefaultButton(ui_->ButtonOk);
    setCancelButton(ui_->ButtonCancel);
    connect(ui_->ButtonOk, &QPushButton::clicked, this, Gui::guarded(this, &TForm7::ButtonOkClick));
    connect(ui_->ButtonCancel, &QPushButton::clicked, this,
            Gui::guarded(this, &TForm7::ButtonCancelClick));
    connect(ui_->ButtonLoad, &QPushButton::clicked, this,
            Gui::guarded(this, &TForm7::ButtonLoadClick));
    connect(ui_->ButtonSave, &QPushButton::clicked, this,
            Gui::guarded(this, &TForm7::ButtonSaveClick));
}

TForm7::~TForm7() = default;

void TForm7::editRecord(std::uint16_t slot, std::uint16_t board,
                        TImporterExporter& importerExporter, SensorRecord& callerRecord,
                        SensorId sensorId, std::uint32_t tokenId) {
    slot_ = slot;
    tokenId_ = tokenId;
    boardNumber_ = board;
    sensorId_ = sensorId;
    // The handlers reach the caller's record and the importer/exporter through these pointers, so
    // both must outlive the open dialog.
    callerRecord_ = &callerRecord;
    importerExporter_ = &importerExporter;
    try {
        ShowRecordInControls(*this, callerRecord);
        SetEditText(*ui_->EditTankName, QString::fromStdString(SensorTankName(sensorId)));
        ui_->boardNum->setText(WindowTexts::boardLine(board));
        ui_->EditTankName->setReadOnly(true);
    } catch (...) {
        return;
    }
    centreOnScreen();
    showModal();
}

void TForm7::ButtonOkClick() {
    // A box holding no number throws here, so nothing is written and the dialog stays open.
    workRecord_ = recordFromControls();
    bool written = false;
    {
        // The busy pointer lasts only for the token check and the write, because its block ends
        // before any message box appears.
        const Gui::BusyPointer busy;
        // Another token at the slot keeps the dialog open with the values, for a second Save
        // once the right token is back.
        if (!Gui::confirmShownToken(slot_, tokenId_, WindowTexts::kTokenSwappedBeforeSave)) {
            return;
        }
        written = WriteSensorRecord(slot_, boardNumber_, sensorId_, workRecord_);
    }
    if (!written) {
        Gui::showMessageBox(WindowTexts::kEditorWriteFailed, WindowTexts::kErrorTitle,
                            Gui::Buttons::Ok);
        return;
    }
    *callerRecord_ = workRecord_;
    setModalResult(Gui::kModalOk);
}

void TForm7::ButtonLoadClick() {
    workRecord_ = SensorRecord();
    if (!importerExporter_->LoadRecordFromIni(workRecord_)) {
        Gui::showMessageBox(WindowTexts::kIniLoadFailed, WindowTexts::kErrorTitle,
                            Gui::Buttons::Ok);
        // A failed load shows the caller's record again, so any edits made since the dialog opened
        // are dropped.
        workRecord_ = *callerRecord_;
    }
    ShowRecordInControls(*this, workRecord_);
}

void TForm7::ButtonSaveClick() {
    workRecord_ = recordFromControls();
    // Saving to a file changes neither the token nor the caller's record.
    if (!importerExporter_->SaveRecordToIni(workRecord_)) {
        Gui::showMessageBox(WindowTexts::kIniSaveFailed, WindowTexts::kErrorTitle,
                            Gui::Buttons::Ok);
    }
}

void TForm7::ButtonCancelClick() {
    setModalResult(Gui::kModalCancel);
}

SensorRecord TForm7::recordFromControls() {
    try {
        return RecordFromControls(*this);
    } catch (const NotANumber& failure) {
        if (failure.control() != nullptr) showControl(*failure.control());
        throw;
    }
}

void TForm7::showControl(QWidget& control) {
    QTabWidget& pages = *ui_->PageControl1;
    // This switches to the page that contains the control, so a box on a hidden page becomes
    // visible before it takes the focus.
    for (int page = 0; page < pages.count(); ++page) {
        if (pages.widget(page)->isAncestorOf(&control)) pages.setCurrentIndex(page);
    }
    control.setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) edit->selectAll();
}

void TForm7::centreOnScreen() {
    adjustSize();
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    QRect frame = frameGeometry();
    // frameGeometry includes the window border, so the whole window is centred in the screen's
    // available area, not just its client area.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
