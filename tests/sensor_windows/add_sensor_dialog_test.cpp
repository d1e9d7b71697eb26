// The add-sensor dialog: the lines it offers for a board and the ID it returns.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QStringList>
#include <optional>
#include <vector>

#include "sensors/Addsensor.h"
#include "tests/support/modal_script.h"

namespace windowtest {
namespace {

// Builds the sensor lines the dialog offers for the numbers from and to inclusive. For example,
// numbered(1, 3) gives "1 - ZKV700.22", "2 - ZKV700.22" and "3 - ZKV700.22", and a from above to
// gives an empty list.
QStringList numbered(int from, int to) {
    QStringList lines;
    for (int n = from; n <= to; ++n) lines << QString("%1 - ZKV700.22").arg(n);
    return lines;
}

// One scripted run of chooseSensor: board holds the IDs already on the board, and result is the ID
// chooseSensor must return for the line picked.
struct ChooseCase {
    const char* name;
    std::vector<SensorId> board;
    QStringList lines;              // what the dialog offers
    std::optional<QString> chosen;  // the line picked before OK; none: OK without a choice
    SensorId result;
};

// The table pairs lines with IDs: "5 - ZKV700.22" gives 0x2004, "16 - ZKV700.22" gives 0x200F and
// "ZKV700.00" gives 0x1001. The foreign ID 0x0500 leaves the offer the same as 0x2000 alone does,
// and OK with nothing picked returns 0.
TEST(AddSensorDialog, OffersTheFreeSensorsAndReturnsTheOneChosen) {
    const ChooseCase cases[] = {
        {"empty board", {}, QStringList{"ZKV700.00"} + numbered(1, 16), "5 - ZKV700.22", 0x2004},
        {"700.00 and number 2",
         {0x1001, 0x2001},
         numbered(1, 1) + numbered(3, 16),
         "16 - ZKV700.22",
         0x200F},
        {"number 1 only",
         {0x2000},
         QStringList{"ZKV700.00"} + numbered(2, 16),
         "ZKV700.00",
         0x1001},
        {"a foreign ID besides",
         {0x0500, 0x2000},
         QStringList{"ZKV700.00"} + numbered(2, 16),
         "2 - ZKV700.22",
         0x2001},
        {"OK without a choice", {}, QStringList{"ZKV700.00"} + numbered(1, 16), {}, 0},
    };
    for (const ChooseCase& test : cases) {
        SCOPED_TRACE(test.name);
        TaddSensor dialog;
        QStringList offered;
        bool droppedDown = false;
        ModalScript script;
        // Runs once the modal dialog is up. It records whether the list had already dropped down
        // and that nothing was preselected, and collects every line before it picks one.
        script.on("TaddSensor", [&](QWidget& window) {
            auto& list = child<QComboBox>(window, "sensorsToAdd");
            droppedDown = list.view()->isVisible();
            EXPECT_EQ(list.currentIndex(), -1);
            for (int i = 0; i < list.count(); ++i) offered << list.itemText(i);
            list.hidePopup();
            if (test.chosen) list.setCurrentIndex(list.findText(*test.chosen));
            click(window, "Button1");
        });
        // chooseSensor returns only after the handler presses OK, so offered and droppedDown are
        // filled by the time they are checked below.
        EXPECT_EQ(dialog.chooseSensor(test.board), test.result);
        EXPECT_TRUE(script.finished()) << script.failure().toStdString();
        EXPECT_EQ(offered, test.lines);
        EXPECT_TRUE(droppedDown);
    }
}

// Closing the window returns 0 even though a line (index 0) was picked just before.
TEST(AddSensorDialog, ClosingTheDialogChoosesNothing) {
    TaddSensor dialog;
    ModalScript script;
    script.on("TaddSensor", [](QWidget& window) {
        auto& list = child<QComboBox>(window, "sensorsToAdd");
        list.hidePopup();
        list.setCurrentIndex(0);
        closeWindow(window);
    });
    EXPECT_EQ(dialog.chooseSensor(std::vector<SensorId>{0x1001}), 0);
    EXPECT_TRUE(script.finished()) << script.failure().toStdString();
}

// With every valid ID already on the board, chooseSensor must return 0 without the dialog ever
// coming up, so shown stays false.
TEST(AddSensorDialog, ABoardWithEverySensorGetsNoDialog) {
    TaddSensor dialog;
    bool shown = false;
    ModalScript script(ModalScript::Unplanned::Fail, std::chrono::milliseconds(200));
    script.on("TaddSensor", [&](QWidget& window) {
        shown = true;
        closeWindow(window);
    });
    const std::vector<SensorId> full(ValidSensorIds().begin(), ValidSensorIds().end());
    EXPECT_EQ(dialog.chooseSensor(full), 0);
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace windowtest
