// A technician's whole day with the real program, driven from the keyboard under Xvfb: after
// every step the virtual tokens' stored state shows what reached them.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "emulator/cp1251.h"
#include "tests/e2e/program_session.h"
#include "tests/e2e/token_contents.h"
#include "tests/e2e/token_server.h"
#include "tests/support/scratch_folder.h"

namespace e2e {
namespace {

constexpr std::uint16_t kOldBoard = 77;
constexpr std::uint16_t kNewBoard = 555;
constexpr std::uint16_t kSensor700 = 0x1001;
constexpr std::uint16_t kSensor722 = 0x2000;
constexpr char kForeignAdminPin[] = "11223344";
// Inside the main window's "Обновить" button.
constexpr int kRefreshX = 215;
constexpr int kRefreshY = 75;

std::string cp1251(const std::string& utf8) {
    return emulator::utf8ToCp1251(utf8).value();
}

// key=value lines of an INI file's section "Parameters".
std::map<std::string, std::string> parameters(const std::string& file) {
    std::ifstream in(file);
    std::map<std::string, std::string> values;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[Parameters]";
        } else if (inSection && line.find('=') != std::string::npos) {
            values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return values;
}

class TechnicianFlow : public testing::Test {
  protected:
    TechnicianFlow()
        : workDir_(scratch_.path()),
          tokens_(workDir_, {TokenState::ready(0x11223344, cp1251("Участок 1"), {{kOldBoard, {}}}),
                             tokenWithForeignAdminPin(0x0000ABCD, kForeignAdminPin)}),
          session_(workDir_, "zkv-tokens") {}

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "screen: " << session_.screenshot("technician_flow_failure") << "\n"
                      << "program output:\n"
                      << session_.program().log() << "\n";
        }
    }

    const Desktop& desktop() const { return session_.desktop(); }
    const std::string& ready() const { return tokens_.stateFile(0); }
    const std::string& foreign() const { return tokens_.stateFile(1); }

    void mainKeys(const std::vector<std::string>& keys) const {
        desktop().keys(session_.mainWindow(), keys);
    }
    void pressMain(const std::string& button) { session_.pressMainButton(button); }
    void pressSensors(const WindowId& window, int row, const std::string& button) {
        session_.pressSensorsButton(window, row, button);
    }
    // The add-sensor dialog drops its list down; Enter takes the first free sensor, and
    // Enter again (the dialog's default button) adds it unless the list passed that Enter on.
    void addFirstFreeSensor(const WindowId& sensors) {
        std::vector<std::string> keys = session_.sensorsFocus().keysTo("add");
        keys.push_back("space");
        desktop().keys(sensors, keys);
        const WindowId dialog = desktop().waitForWindow(title::kAddSensor);
        const WindowId list = desktop().waitForWindow(title::kUntitled);
        desktop().keys(list, {"Return"});
        ASSERT_TRUE(desktop().waitUntilGone(list));
        if (!desktop().windowsTitled(title::kAddSensor).empty()) desktop().keys(dialog, {"Return"});
        ASSERT_TRUE(desktop().waitUntilGone(dialog));
    }
    void expectNoErrorBox() const { EXPECT_TRUE(desktop().windowsTitled(title::kError).empty()); }

    rig::ScratchFolder scratch_{"e2e"};
    std::string workDir_;
    TokenServer tokens_;
    ProgramSession session_;
};

TEST_F(TechnicianFlow, BoardsSensorsParametersNameAndFormat) {
    const Bytes edited = sensorRecord({{4, 1200}, {14, 1}, {15, 900}, {20, 42}, {46, 2.5}});

    // A new board, entered in the sensors window.
    pressMain("add");
    const WindowId sensors = desktop().waitForWindow(title::kSensors);
    desktop().type(sensors, std::to_string(kNewBoard));
    desktop().keys(sensors, {"Return"});
    waitForState(ready(), "the new board", [](const TokenState& s) {
        return boardsOf(s) == std::vector<std::uint16_t>{kOldBoard, kNewBoard};
    });

    // Two sensors; each starts as the window's working record, all zero so far.
    addFirstFreeSensor(sensors);
    addFirstFreeSensor(sensors);
    TokenState state = waitForState(ready(), "two sensors", [](const TokenState& s) {
        return sensorsOf(s, kNewBoard) == std::vector<std::uint16_t>{kSensor700, kSensor722};
    });
    EXPECT_EQ(sensorFile(state, kNewBoard, kSensor700), sensorRecord({}));
    EXPECT_EQ(sensorFile(state, kNewBoard, kSensor722), sensorRecord({}));

    // One value on each editor page of the second sensor, then Save (Enter). The editor opens
    // with Save focused; four Tabs reach its page tabs.
    pressSensors(sensors, 1, "edit");
    const WindowId editor = desktop().waitForWindow(title::kEditor);
    desktop().keys(editor, {"Tab", "Tab", "Tab", "Tab"});
    desktop().keys(editor, {"Left", "Left", "Left", "Tab", "Tab", "Tab"});
    desktop().type(editor, "1200");  // Установочные: LengthSensor
    desktop().keys(editor, {"shift+Tab", "shift+Tab", "shift+Tab", "Right", "Tab", "space", "Tab"});
    desktop().type(editor, "900");  // Системные: IBB on, Fmin
    desktop().keys(editor, {"shift+Tab", "shift+Tab", "Right", "Tab"});
    desktop().type(editor, "42");  // Настроечные: Istart
    desktop().keys(editor, {"shift+Tab", "Right", "Tab"});
    desktop().type(editor, "2,5");  // Дополнительные: addFloat11
    desktop().keys(editor, {"Return"});
    ASSERT_TRUE(desktop().waitUntilGone(editor));
    waitForState(ready(), "the edited parameters", [&](const TokenState& s) {
        return sensorFile(s, kNewBoard, kSensor722) == edited;
    });

    // Export the edited sensor, import the file into the first one.
    const std::string ini = workDir_ + "/sensor.ini";
    pressSensors(sensors, 1, "exportFile");
    session_.chooseFile(title::kSaveFile, ini);
    const std::map<std::string, std::string> exported = {
        {"4", "1200"}, {"14", "1"}, {"15", "900"}, {"20", "42"}, {"46", "2,5"}};
    EXPECT_TRUE(eventually([&] { return parameters(ini) == exported; }));
    pressSensors(sensors, 0, "importFile");
    session_.chooseFile(title::kOpenFile, ini);
    waitForState(ready(), "the imported parameters", [&](const TokenState& s) {
        return sensorFile(s, kNewBoard, kSensor700) == edited;
    });

    // Delete the first sensor, close the window.
    pressSensors(sensors, 0, "del");
    waitForState(ready(), "one sensor left", [](const TokenState& s) {
        return sensorsOf(s, kNewBoard) == std::vector<std::uint16_t>{kSensor722};
    });
    expectNoErrorBox();
    desktop().close(sensors);
    ASSERT_TRUE(desktop().waitUntilGone(sensors));

    // Delete the old, empty board (the first of the list).
    std::vector<std::string> keys = session_.mainFocus().keysTo("boardsList");
    keys.push_back("Home");
    for (const std::string& key : session_.mainFocus().keysTo("del")) keys.push_back(key);
    keys.push_back("space");
    mainKeys(keys);
    state = waitForState(ready(), "the old board gone", [](const TokenState& s) {
        return boardsOf(s) == std::vector<std::uint16_t>{kNewBoard};
    });
    EXPECT_EQ(sensorFile(state, kNewBoard, kSensor722), edited);
    expectNoErrorBox();

    // Rename the token.
    pressMain("changeButton");
    const WindowId rename = desktop().waitForWindow(title::kRename);
    desktop().keys(rename, {"ctrl+a"});
    desktop().paste(rename, "Склад №7");
    desktop().keys(rename, {"Tab", "space"});
    waitForState(ready(), "the new name", [](const TokenState& s) {
        return nameFile(s) == emulator::nameFileContents(cp1251("Склад №7"));
    });
    ASSERT_TRUE(desktop().waitUntilGone(rename));

    // Another token in the first token's reader, holding an empty board of the same number:
    // deleting the board shown is refused, and neither token changes; the list then shows the
    // token in the reader, which stays there. A click on "Обновить" puts the keyboard focus
    // back to a known control (the box took it away).
    const std::string other = workDir_ + "/other.json";
    TokenState::ready(0x0000C0DE, cp1251("Чужой"), {{kNewBoard, {}}}).save(other);
    const TokenState otherBefore = TokenState::load(other);
    const TokenState readyBefore = TokenState::load(ready());
    tokens_.pull(0);
    tokens_.plug(0, other);
    pressMain("del");
    const WindowId stale = desktop().waitForWindow(title::kError);
    EXPECT_TRUE(TokenState::load(other) == otherBefore);
    EXPECT_TRUE(TokenState::load(ready()) == readyBefore);
    desktop().keys(stale, {"Return"});
    ASSERT_TRUE(desktop().waitUntilGone(stale));
    EXPECT_TRUE(TokenState::load(other) == otherBefore);
    desktop().click(session_.mainWindow(), kRefreshX, kRefreshY);
    session_.mainFocus().assume("refresh");

    // Format the second token, whose administrator PIN is not the program's: the warning, the
    // PIN dialog, a wrong PIN first.
    keys = session_.mainFocus().keysTo("slotsList");
    keys.push_back("Down");
    mainKeys(keys);
    pressMain("formatButton");
    desktop().keys(desktop().waitForWindow(title::kBlank), {"Return"});
    const WindowId pin = desktop().waitForWindow(title::kPin);
    desktop().type(pin, "00000000");
    desktop().keys(pin, {"Tab", "space"});
    const WindowId refused = desktop().waitForWindow(title::kError);
    EXPECT_EQ(boardsOf(TokenState::load(foreign())), std::vector<std::uint16_t>{300});
    desktop().keys(refused, {"Return"});
    ASSERT_TRUE(desktop().waitUntilGone(refused));
    desktop().keys(pin, {"shift+Tab", "ctrl+a"});
    desktop().type(pin, kForeignAdminPin);
    desktop().keys(pin, {"Tab", "space"});
    state = waitForState(foreign(), "the program's PINs", [](const TokenState& s) {
        return pinValue(s, emulator::kAdminPin) == emulator::kProgramAdminPin &&
               pinValue(s, emulator::kUserPin) == emulator::kProgramUserPin;
    });
    EXPECT_TRUE(boardsOf(state).empty());
    ASSERT_TRUE(desktop().waitUntilGone(pin));
    expectNoErrorBox();
    EXPECT_EQ(sensorsOf(TokenState::load(ready()), kNewBoard),
              std::vector<std::uint16_t>{kSensor722});

    EXPECT_EQ(session_.closeAndWait(), 0) << session_.program().log();
}

}  // namespace
}  // namespace e2e
