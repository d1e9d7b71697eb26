// The real main window when pcscd is not running at start-up, and when it stops while the
// window is open (between sessions and in the middle of one): token operations then fail the
// way a failed enumeration or session does, promptly, and the window goes on working.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "emulator/token_state.h"
#include "emulator/virtual_token.h"
#include "emulator/vpcd_link.h"
#include "tests/reliability/pcscd_stop.h"
#include "tests/support/token_rig.h"
#include "ui/Unit1.h"
#include "ui/framework/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

// A failed PC/SC call returns at once; a hang shows as seconds.
constexpr auto kPromptly = std::chrono::seconds(5);

const QString kNoTokens = QString::fromUtf8("Токены не найдены");
const QString kTokenError = QString::fromUtf8(".\\Unit1 Ошибка работы с токеном! ");
const QString kErrorTitle = QString::fromUtf8("Ошибка");

template <typename Control>
Control* find(TForm1& window, const char* name) {
    auto* found = window.findChild<Control*>(name);
    if (!found) ADD_FAILURE() << "no control " << name;
    return found;
}

QStringList entries(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Runs the action and checks that it came back promptly.
void promptly(const char* what, const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    EXPECT_LT(Clock::now() - start, kPromptly) << what << " took too long";
}

// What the main window shows with no token: nothing to choose, the board buttons disabled,
// the others enabled.
void expectNoTokens(TForm1& window) {
    auto* slotList = find<QComboBox>(window, "slotsList");
    EXPECT_EQ(slotList->count(), 0);
    EXPECT_EQ(slotList->currentIndex(), -1);
    EXPECT_EQ(find<QLabel>(window, "slotInfo")->text(), kNoTokens);
    EXPECT_EQ(find<QListWidget>(window, "boardsList")->count(), 0);
    EXPECT_FALSE(find<QPushButton>(window, "edit")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(window, "del")->isEnabled());
    for (const char* name : {"refresh", "add", "changeButton", "formatButton"})
        EXPECT_TRUE(find<QPushButton>(window, name)->isEnabled()) << name;
}

TEST(WithoutPcscd, MainWindowOpensWithNoTokensAndRefreshes) {
    reliability::stopPcscd();
    Gui::MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> window;
    promptly("opening the main window", [&] { window = std::make_unique<TForm1>(); });
    expectNoTokens(*window);
    promptly("refresh", [&] { find<QPushButton>(*window, "refresh")->click(); });
    expectNoTokens(*window);
    EXPECT_TRUE(boxes.shown().empty()) << "a failed enumeration shows no message";
}

class PcscdStops : public ::testing::Test {
  protected:
    void SetUp() override {
        rig::waitForReaders();
        link_.insert();
        rig::waitForCard(0, true);
        window_ = std::make_unique<TForm1>();
        ASSERT_EQ(find<QComboBox>(*window_, "slotsList")->count(), 1);
        ASSERT_EQ(entries(find<QListWidget>(*window_, "boardsList")), QStringList{"5"});
    }
    // pcscd is gone, so the card cannot be seen leaving: the link is only closed.
    void TearDown() override {
        window_.reset();
        link_.pull();
    }

    emulator::VirtualToken token_{
        emulator::TokenState::ready(0x0A0B0C0D, "", {{5, {{0x2000, emulator::Bytes(340, 0)}}}})};
    emulator::VpcdLink link_{token_, rig::readerPort(0)};
    std::unique_ptr<TForm1> window_;
    Gui::MessageBoxRecorder boxes_;
};

// The user reselects the token and then refreshes after the service has gone: the session
// fails with the window's token error, the refresh finds no tokens and says nothing.
void expectFailedSessionThenNoTokens(TForm1& window, const Gui::MessageBoxRecorder& boxes,
                                     const QString& slotInfoBefore) {
    promptly("slot change", [&] { window.changeSlot(); });
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, kTokenError);
    EXPECT_EQ(boxes.shown()[0].title, kErrorTitle);
    EXPECT_EQ(find<QListWidget>(window, "boardsList")->count(), 0);
    EXPECT_EQ(find<QLabel>(window, "slotInfo")->text(), slotInfoBefore);

    promptly("refresh", [&] { find<QPushButton>(window, "refresh")->click(); });
    expectNoTokens(window);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(PcscdStops, BetweenSessions) {
    const QString slotInfo = find<QLabel>(*window_, "slotInfo")->text();
    reliability::stopPcscd();
    expectFailedSessionThenNoTokens(*window_, boxes_, slotInfo);
}

TEST_F(PcscdStops, InTheMiddleOfASession) {
    const QString slotInfo = find<QLabel>(*window_, "slotInfo")->text();
    const std::size_t commandsBefore = token_.journal().size();
    // The first command of the next session stops pcscd and holds its answer back until pcscd
    // is gone. The program may see the failure before pcscd has finished stopping.
    std::atomic<bool> armed{true};
    std::atomic<bool> hookDone{false};
    bool stopped = false;
    std::string stopFailure;
    token_.rewriteAnswers([&](const emulator::Bytes&, const emulator::Bytes&) {
        if (armed.exchange(false)) {
            try {
                reliability::stopPcscd();
                stopped = true;
            } catch (const std::exception& e) {
                stopFailure = e.what();
            }
            hookDone = true;
        }
        return std::optional<emulator::Bytes>{};
    });
    expectFailedSessionThenNoTokens(*window_, boxes_, slotInfo);
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (!hookDone && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(hookDone) << "no command reached the token";
    EXPECT_TRUE(stopped) << stopFailure;
    EXPECT_EQ(token_.journal().size(), commandsBefore + 1) << "no command after pcscd stopped";
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
