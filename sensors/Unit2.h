#pragma once

// The board sensors window: the sensors of one board of one token, and every operation on
// them; in new-board mode it takes the number of a board to create.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_record.h"
#include "ui/framework/modal_dialog.h"
#include "ui/framework/operation_bracket.h"

class TaddSensor;
class TForm7;
class TImporterExporter;

namespace Ui {
class TForm2;
}

class TForm2 : public Gui::ModalDialog, public Gui::BracketedWindow {
    Q_OBJECT

  public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // With isNew false shows the sensors of board; with isNew true lets the user enter the
    // number of a new board, which is created only on the token the caller shows (ID tokenId;
    // none when the caller shows no token).
    // Returns when the window is closed: false when it found another token at the slot than
    // the one it worked on.
    bool showBoard(std::uint16_t slot, std::uint16_t board, bool isNew,
                   std::optional<std::uint32_t> tokenId);

    void disableControls() override;
    void enableControls() override;

  private:
    void refreshSensors();
    // The token line and the free-space line of the token at the slot; rtError when it
    // cannot be read.
    void readTokenLines();
    bool tokenUnchanged();
    // The ID of the selected line; 0 when no line is selected.
    SensorId selectedId() const;
    void showTokenError();
    // The five sensor buttons act only on a board the window has accepted.
    void setSensorButtonsEnabled(bool enabled);

    void newBoard();
    // Enter in the board number box.
    void moveToList();
    void addSensors();
    void delClick();
    void editClick();
    void exportFileClick();
    void importFileClick();

    std::unique_ptr<TaddSensor> addSensorDialog_;
    std::unique_ptr<TForm7> editor_;
    SensorRecord record_;
    std::uint32_t tokenId_ = 0;
    // Entry j belongs to line j of the list; entries without a line are 0.
    std::array<SensorId, kSensorsPerBoard> sensorIds_{};
    // The whole sorted listing of the board, which may hold more entries than have lines.
    std::vector<SensorId> boardListing_;
    std::uint16_t slot_ = 0;
    std::uint16_t boardNumber_ = 0;
    // False in new-board mode until a typed number has been accepted.
    bool boardAccepted_ = false;
    // The token the caller shows, and whether another was found at the slot since showBoard.
    std::optional<std::uint32_t> callerTokenId_;
    bool tokenSwapped_ = false;
    std::unique_ptr<TImporterExporter> importerExporter_;
    std::unique_ptr<Ui::TForm2> ui_;
};
