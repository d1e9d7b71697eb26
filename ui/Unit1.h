#pragma once

// The main window: the tokens present, the boards of the selected token, its free memory, and
// the buttons that lead to the board operations and the token's administration.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "store/enumeration.h"
#include "ui/framework/operation_bracket.h"

namespace Ui {
class TForm1;
}
class TForm2;

class TForm1 : public QWidget, public Gui::BracketedWindow {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Rebuilds both lists from the tokens; the first token ends selected.
    void reset();
    // The user has selected another token.
    void changeSlot();
    void editBoard();
    void addBoard();
    void delClick();
    void changeButtonClick();
    void formatButtonClick();

  protected:
    // Shows the sensors window on a board of the token with ID tokenId until it closes; false
    // when that window found another token at the slot.
    virtual bool showSensorsWindow(std::uint16_t slot, std::optional<std::uint32_t> tokenId,
                                   std::uint16_t board, bool isNew);

  private:
    int currentSlot() const;
    // The ID of the selected token as the list shows it; none for an unreadable token.
    std::optional<std::uint32_t> shownTokenId() const;
    // Before an action that writes: true when the selected token is still at its slot (or no
    // token is selected, so nothing can be written). Otherwise says so and refreshes.
    bool tokenStillShown();
    // Before formatting: as tokenStillShown, except that a token the list could not read (its
    // entry asks for formatting) has no ID to compare and is taken while the token at its slot
    // still cannot be read for the same reason.
    bool formatTargetStillShown();
    // The dialogs check the token before they write by its ID; an unreadable token has none,
    // and cannot be told from another one put in its place: false after saying so.
    bool selectedTokenCheckable();
    // The row of the selected board entry; -1 when none is selected.
    int selectedBoardRow() const;
    void disableControls() override;
    void enableControls() override;
    int loadSlots();
    void loadBoards(int slot);
    // Opens the sensors window on a board, then reloads the boards however it ended.
    void openSensorsWindow(std::uint16_t board, bool isNew);
    void showTokenError();
    void giveButtonsRoom();

    std::unique_ptr<Ui::TForm1> ui_;
    std::unique_ptr<TForm2> sensorsWindow_;
    // The tokens the slot list shows, entry i for slot i.
    std::vector<ListedToken> tokens_;
};
