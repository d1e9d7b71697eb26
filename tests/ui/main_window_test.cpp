// The main window: start-up, its lists, refresh and slot change, against virtual tokens.

#include <QApplication>
#include <functional>

#include "tests/ui/main_window_fixture.h"
#include "ui/logic/window_texts.h"

namespace uitest {
namespace {

using emulator::Node;
using emulator::TokenState;

// With no token, loadBoards gets slot -1, so the label shows the no-token text and nothing is read
// from a token. Edit and del are the only buttons left disabled.
TEST_F(MainWindowTest, NoTokenLeavesTheListsEmptyAndOnlyTheBoardButtonsDisabled) {
    openMainWindow();
    EXPECT_EQ(slotsList()->count(), 0);
    EXPECT_EQ(slotsList()->currentIndex(), -1);
    EXPECT_EQ(slotInfo()->text(), "Токены не найдены");
    EXPECT_EQ(boardsList()->count(), 0);
    EXPECT_FALSE(vlagomerInfo()->isVisible());
    EXPECT_FALSE(button("edit")->isEnabled());
    EXPECT_FALSE(button("del")->isEnabled());
    for (const char* name : {"refresh", "add", "changeButton", "formatButton"}) {
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    }
    // Finding no token is not reported by any message box.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MainWindowTest, CaptionsVisibilityAndFocusOrder) {
    TForm1& window = openMainWindow();
    EXPECT_EQ(window.windowTitle(), "Токены");
    const std::pair<const char*, const char*> captions[] = {
        {"refresh", "Обновить"},           {"edit", "Просмотр/Редактирование"},
        {"add", "Добавить плату"},         {"changeButton", "Изменить имя"},
        {"formatButton", "Форматировать"}, {"del", "Удалить плату"},
    };
    for (const auto& [name, caption] : captions) {
        EXPECT_EQ(button(name)->text(), caption);
        EXPECT_TRUE(button(name)->isVisible()) << name;
    }
    EXPECT_EQ(vlagomerInfo()->text(), "Присутствуют таблицы влагомера");

    const char* order[] = {"slotsList", "boardsList",   "refresh",      "edit",
                           "add",       "changeButton", "formatButton", "del"};
    // Walks Qt's focus chain from the slot list, skipping widgets that take no focus or have no
    // object name. Each step must therefore land on the next named control in the listed order.
    QWidget* focus = control<QWidget>(order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        do {
            focus = focus->nextInFocusChain();
        } while (focus->focusPolicy() == Qt::NoFocus || focus->objectName().isEmpty());
        EXPECT_EQ(focus->objectName(), order[i]);
    }
}

// One listing scenario: `shape` rewrites the root of a fresh token, `entries` is the expected text
// of the board list, and `moistureTables` says whether the moisture label shows.
struct ListingCase {
    const char* what;
    std::function<void(TokenState&)> shape;
    QStringList entries;
    bool moistureTables;
};

TEST_F(MainWindowTest, TopLevelClassification) {
    // Makes a shaper that replaces the token's root children with empty directories of the given
    // ids.
    const auto onlyRootChildren = [](std::vector<std::uint16_t> ids) {
        return [ids](TokenState& state) {
            state.root->children.clear();
            for (const std::uint16_t id : ids) {
                state.root->children.push_back(Node::makeDirectory(id, {}));
            }
        };
    };
    // The first case traces as ids 1, 0 and 65533 (0xFFFD) giving the entries "1" and "65533", so
    // id 0 is not listed. The third lists 1234 (0x04D2) and still shows the moisture label.
    const ListingCase cases[] = {
        {"boards at both ends", onlyRootChildren({0x0001, 0x0000, 0xFFFD}), {"1", "65533"}, false},
        {"only system and moisture entries", onlyRootChildren({0x3F00, 0x3FFF, 0xFFFE}), {}, true},
        {"second moisture table", onlyRootChildren({0xFFFF, 0x04D2}), {"1234"}, true},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.what);
        TokenState state = readyToken(0x11, "Т", {});
        c.shape(state);
        // Free memory is read before plug moves the state away, so the expected label can be built
        // from it.
        const std::uint32_t free = state.freeMemory();
        plug(std::move(state));
        openMainWindow();
        EXPECT_EQ(boardEntries(), c.entries);
        EXPECT_EQ(vlagomerInfo()->isVisible(), c.moistureTables);
        const bool boards = !c.entries.isEmpty();
        // When there are boards, the first row is selected and both board buttons are on; with
        // none, no row is selected and both are off.
        EXPECT_EQ(boardsList()->currentRow(), boards ? 0 : -1);
        EXPECT_EQ(button("edit")->isEnabled(), boards);
        EXPECT_EQ(button("del")->isEnabled(), boards);
        EXPECT_EQ(slotInfo()->text(), WindowTexts::freeSpaceLine(free));
        EXPECT_TRUE(boxes.shown().empty());
        // Each case plugs its own token and opens its own window, so the fixture's TearDown runs
        // by hand before the next case.
        TearDown();
    }
}

TEST_F(MainWindowTest, NoFreeMemory) {
    TokenState state = readyToken(0x11, "Полный", {{5, {}}});
    // Capacity equal to the used memory leaves exactly zero free, and the label must still print
    // the 0.
    state.capacity = state.usedMemory();
    plug(std::move(state));
    openMainWindow();
    EXPECT_EQ(slotInfo()->text(), "На токене свободно 0 байт");
}

TEST_F(MainWindowTest, TwoTokensSecondChosenThenRefresh) {
    plug(readyToken(0xA1, "Первый", {{1, {}}}));
    plug(readyToken(0xA2, "Второй", {{2, {}}, {3, {}}}), 1);
    openMainWindow();
    // Each slot entry is the id as eight hex digits, then the name; the first slot is selected at
    // start.
    ASSERT_EQ(slotsList()->count(), 2);
    EXPECT_EQ(slotsList()->itemText(0), "0x000000A1 Первый");
    EXPECT_EQ(slotsList()->itemText(1), "0x000000A2 Второй");
    EXPECT_EQ(boardEntries(), QStringList{"1"});

    // chooseSlot emits activated, which reloads the boards for slot 1 only and selects its first
    // row.
    chooseSlot(1);
    EXPECT_EQ(boardEntries(), (QStringList{"2", "3"}));
    EXPECT_EQ(boardsList()->currentRow(), 0);

    // Refresh rebuilds the slot list, which reselects slot 0 whenever tokens exist, so the first
    // token's boards come back.
    button("refresh")->click();
    EXPECT_EQ(slotsList()->currentIndex(), 0);
    EXPECT_EQ(boardEntries(), QStringList{"1"});
    EXPECT_TRUE(boxes.shown().empty());
}

// The free-memory read fails after a good listing: the token error box, the store's own text
// nowhere, an empty board list, the previous token's free-memory line kept.
TEST_F(MainWindowTest, FreeMemoryReadFailsAfterTheListing) {
    plug(readyToken(0xA1, "Первый", {{1, {}}}));
    TokenState second = readyToken(0xA2, "Второй", {{2, {}}});
    emulator::addMoistureMeterTable(second);
    emulator::VirtualToken& failing = plug(std::move(second), 1);
    // The callback returns a replacement answer only for commands that start with the freeMemory
    // bytes; an empty optional keeps the token's own answer.
    failing.rewriteAnswers([](const emulator::Bytes& command, const emulator::Bytes& answer) {
        const emulator::Bytes freeMemory{0x00, 0xCA, 0x01, 0x8A};
        // The four-iterator std::equal returns false when the ranges differ in length, so commands
        // shorter than four bytes never match; the min keeps the end iterator inside the command.
        if (std::equal(freeMemory.begin(), freeMemory.end(), command.begin(),
                       command.begin() + std::min(command.size(), freeMemory.size()))) {
            return std::optional<emulator::Bytes>(emulator::Bytes{0x6A, 0x82});
        }
        (void)answer;
        return std::optional<emulator::Bytes>();
    });
    openMainWindow();
    // loadBoards sets the free-space line only after both reads succeed, so after the failure the
    // label must still hold this first token's line.
    const QString firstTokenLine = slotInfo()->text();

    chooseSlot(1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ".\\Unit1 Ошибка работы с токеном! ");
    EXPECT_EQ(boxes.shown()[0].title, "Ошибка");
    EXPECT_EQ(boxes.shown()[0].buttons, Gui::Buttons::Ok);
    EXPECT_EQ(boardsList()->count(), 0);
    EXPECT_EQ(slotInfo()->text(), firstTokenLine);
    // The listing succeeded before the failure, so the moisture label was shown, and the error
    // path clears the boards without hiding it.
    EXPECT_TRUE(vlagomerInfo()->isVisible());
    EXPECT_FALSE(button("edit")->isEnabled());
    EXPECT_TRUE(button("refresh")->isEnabled());
}

}  // namespace
}  // namespace uitest
