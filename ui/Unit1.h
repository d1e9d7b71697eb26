#pragma once

// The main window: the tokens present, the boards of the selected token, its free memory, and
// the buttons that lead to the board operations and the token's administration.

#include <QWidget>
#include <cstdint>
#include <memory>

#include "ui/operation_bracket.h"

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
    // Shows the sensors window on a board until it closes.
    virtual void showSensorsWindow(std::uint16_t slot, std::uint16_t board, bool isNew);

  private:
    int currentSlot() const;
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
};
