#include "ui/Unit1.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "sensors/Unit2.h"
#include "store/administration.h"
#include "store/enumeration.h"
#include "store/failures.h"
#include "store/files.h"
#include "store/session.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/framework/error_display.h"
#include "ui/framework/message_box.h"
#include "ui/framework/token_check.h"
#include "ui/logic/board_entries.h"
#include "ui/logic/window_texts.h"
#include "ui_Unit1.h"

namespace {

// The token number the store takes for a slot; -1 becomes a number no token has.
std::uint16_t tokenNumber(int slot) {
    return static_cast<std::uint16_t>(slot);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
    ui_->setupUi(this);
    giveButtonsRoom();
    connect(ui_->slotsList, &QComboBox::activated, this, Gui::guarded(this, &TForm1::changeSlot));
    connect(ui_->refresh, &QPushButton::clicked, this, Gui::guarded(this, &TForm1::reset));
    connect(ui_->edit, &QPushButton::clicked, this, Gui::guarded(this, &TForm1::editBoard));
    connect(ui_->add, &QPushButton::clicked, this, Gui::guarded(this, &TForm1::addBoard));
    connect(ui_->del, &QPushButton::clicked, this, Gui::guarded(this, &TForm1::delClick));
    connect(ui_->changeButton, &QPushButton::clicked, this,
            Gui::guarded(this, &TForm1::changeButtonClick));
    connect(ui_->formatButton, &QPushButton::clicked, this,
            Gui::guarded(this, &TForm1::formatButtonClick));
    try {
        sensorsWindow_ = std::make_unique<TForm2>(this);
        reset();
    } catch (...) {
        // The window opens all the same, with what it has.
    }
}

// One width for the button column, with room around the longest caption.
void TForm1::giveButtonsRoom() {
    const QList<QPushButton*> buttons = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    int widest = 0;
    for (const QPushButton* button : buttons) widest = std::max(widest, button->sizeHint().width());
    const int room = fontMetrics().horizontalAdvance(QStringLiteral("MM"));
    for (QPushButton* button : buttons) button->setMinimumWidth(widest + room);
}

// The sensors window goes first, while the main window still exists.
TForm1::~TForm1() {
    sensorsWindow_.reset();
}

int TForm1::currentSlot() const {
    return ui_->slotsList->currentIndex();
}

std::optional<std::uint32_t> TForm1::shownTokenId() const {
    const int slot = currentSlot();
    if (slot < 0 || static_cast<std::size_t>(slot) >= tokens_.size()) return std::nullopt;
    return tokens_[static_cast<std::size_t>(slot)].id;
}

bool TForm1::tokenStillShown() {
    if (currentSlot() == -1) return true;
    // The box takes the focus away; after the refresh it goes back where it was.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    if (Gui::confirmShownToken(tokenNumber(currentSlot()), shownTokenId(),
                               WindowTexts::kTokenListStale)) {
        return true;
    }
    reset();
    if (focused && focused->isEnabled()) focused->setFocus();
    return false;
}

bool TForm1::formatTargetStillShown() {
    const int slot = currentSlot();
    if (slot >= 0 && static_cast<std::size_t>(slot) < tokens_.size()) {
        const ListedToken& shown = tokens_[static_cast<std::size_t>(slot)];
        if (!shown.id && shown.failureCode != failure::kLockTimeout.code) {
            const Gui::BusyPointer busy;
            if (TokenStillUnreadableAt(tokenNumber(slot), shown.failureCode)) return true;
        }
    }
    return tokenStillShown();
}

int TForm1::selectedBoardRow() const {
    const QList<QListWidgetItem*> selected = ui_->boardsList->selectedItems();
    return selected.isEmpty() ? -1 : ui_->boardsList->row(selected.constFirst());
}

void TForm1::disableControls() {
    Gui::setControlsEnabled(this, false);
}

void TForm1::enableControls() {
    Gui::setControlsEnabled(this, true);
    const bool boardSelected = boardButtonsAllowed(currentSlot(), selectedBoardRow());
    ui_->edit->setEnabled(boardSelected);
    ui_->del->setEnabled(boardSelected);
}

void TForm1::reset() {
    const Gui::OperationBracket bracket(*this);
    loadSlots();
    loadBoards(currentSlot());
}

void TForm1::changeSlot() {
    const Gui::OperationBracket bracket(*this);
    loadBoards(currentSlot());
}

int TForm1::loadSlots() {
    ui_->slotsList->clear();
    tokens_.clear();
    try {
        tokens_ = ListTokens();
    } catch (...) {
        // No readers to look at counts as no token.
    }
    for (const ListedToken& token : tokens_) {
        ui_->slotsList->addItem(QString::fromStdString(TokenListEntry(token)));
    }
    if (!tokens_.empty()) ui_->slotsList->setCurrentIndex(0);
    return static_cast<int>(tokens_.size());
}

void TForm1::loadBoards(int slot) {
    ui_->vlagomerInfo->hide();
    ui_->boardsList->clear();
    if (slot == -1) {
        ui_->slotInfo->setText(WindowTexts::kNoTokens);
        return;
    }
    try {
        const std::vector<FileId> ids = ListDirectory(FilePath(), tokenNumber(slot));
        const BoardListing listing = classifyTopLevel(ids);
        ui_->boardsList->addItems(listing.entries);
        if (listing.moistureTables) ui_->vlagomerInfo->show();
        if (!ids.empty() && ui_->boardsList->count() > 0) ui_->boardsList->setCurrentRow(0);
        ui_->slotInfo->setText(WindowTexts::freeSpaceLine(ReadTokenFreeSpace(tokenNumber(slot))));
    } catch (...) {
        showTokenError();
        ui_->boardsList->clear();
    }
}

void TForm1::showTokenError() {
    Gui::showMessageBox(WindowTexts::kTokenError, WindowTexts::kErrorTitle, Gui::Buttons::Ok);
}

bool TForm1::showSensorsWindow(std::uint16_t slot, std::optional<std::uint32_t> tokenId,
                               std::uint16_t board, bool isNew) {
    return !sensorsWindow_ || sensorsWindow_->showBoard(slot, board, isNew, tokenId);
}

// A failure that escapes the sensors window still leaves the boards reloaded; the bracket of
// the caller enables the controls again and the failure goes on to the error display. When
// the sensors window found another token at the slot, both lists are rebuilt.
void TForm1::openSensorsWindow(std::uint16_t board, bool isNew) {
    std::exception_ptr failure;
    bool sameToken = true;
    try {
        sameToken = showSensorsWindow(tokenNumber(currentSlot()), shownTokenId(), board, isNew);
    } catch (...) {
        failure = std::current_exception();
    }
    if (sameToken) {
        loadBoards(currentSlot());
    } else {
        reset();
    }
    if (failure) std::rethrow_exception(failure);
}

void TForm1::editBoard() {
    const Gui::OperationBracket bracket(*this);
    const int row = selectedBoardRow();
    if (row == -1) return;
    const std::optional<std::uint16_t> board = boardNumberOf(ui_->boardsList->item(row)->text());
    if (board) openSensorsWindow(*board, false);
}

void TForm1::addBoard() {
    if (!selectedTokenCheckable()) return;
    const Gui::OperationBracket bracket(*this);
    openSensorsWindow(0, true);
}

// Deletes only an empty board, without asking; the controls stay as they are meanwhile. A
// deletion the token refuses is reported like any other token failure.
void TForm1::delClick() {
    const int row = selectedBoardRow();
    if (row == -1) return;
    try {
        const std::optional<std::uint16_t> board =
            boardNumberOf(ui_->boardsList->item(row)->text());
        if (!board || !tokenStillShown()) return;
        const Gui::BusyPointer busy;
        const FilePath boardPath{*board};
        if (!ListDirectory(boardPath, tokenNumber(currentSlot())).empty()) {
            Gui::showMessageBox(WindowTexts::kBoardHasSensors, QString(), Gui::Buttons::Ok);
            return;
        }
        if (!DeleteTokenFile(boardPath, tokenNumber(currentSlot()))) {
            showTokenError();
            return;
        }
        loadBoards(currentSlot());
        enableControls();
    } catch (...) {
        showTokenError();
    }
}

bool TForm1::selectedTokenCheckable() {
    if (currentSlot() == -1 || shownTokenId()) return true;
    tokenStillShown();
    return false;
}

void TForm1::changeButtonClick() {
    if (!selectedTokenCheckable()) return;
    auto dialog = std::make_unique<TForm4>(this);
    const int slot = currentSlot();
    const Gui::OperationBracket bracket(*this);
    const bool sameToken = dialog->showForSlot(tokenNumber(slot), shownTokenId());
    dialog.reset();
    reset();
    // After another token was found at the slot, the rebuilt lists show the first token.
    if (slot != -1 && sameToken) {
        // A slot that is gone selects nothing, and its boards cannot be read: the token
        // error box says so.
        ui_->slotsList->setCurrentIndex(slot < ui_->slotsList->count() ? slot : -1);
        loadBoards(slot);
    }
}

void TForm1::formatButtonClick() {
    if (Gui::showMessageBox(WindowTexts::kFormatWarning, QString(), Gui::Buttons::OkCancel) !=
        Gui::kIdOk) {
        return;
    }
    const Gui::OperationBracket bracket(*this);
    if (!formatTargetStillShown()) return;
    const int slot = currentSlot();
    std::unique_ptr<TForm5> pinDialog;
    try {
        try {
            const Gui::BusyPointer busy;
            FormatTokenWithStoredPin(tokenNumber(slot));
        } catch (const rtError& error) {
            // Refused credentials changed nothing: ask for the PIN. A failed logout after the
            // format leaves the format done.
            if (error.code == failure::kLoginRefused.code) {
                pinDialog = std::make_unique<TForm5>(this);
                pinDialog->showForSlot(tokenNumber(slot));
            } else if (error.code != failure::kResetFailed.code) {
                throw;
            }
        }
        reset();
    } catch (...) {
        Gui::showMessageBox(WindowTexts::kFormatFailed, WindowTexts::kErrorTitle, Gui::Buttons::Ok);
    }
}
