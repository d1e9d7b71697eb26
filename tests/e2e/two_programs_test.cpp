// Two instances of the real program, each on a desktop of its own, import parameter files
// into the same sensor of one token at the same moment, round after round: the sensor always
// holds one of the two records whole, and both programs stay responsive.

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <thread>

#include "tests/e2e/program_session.h"
#include "tests/e2e/token_contents.h"
#include "tests/e2e/token_server.h"
#include "tests/support/scratch_folder.h"

namespace e2e {
namespace {

constexpr std::uint16_t kBoard = 5;
constexpr std::uint16_t kSensor = 0x2000;
constexpr std::uint16_t kNeighbour = 0x2001;
constexpr int kRounds = 4;

// A parameter file with every word the import takes set, so that two of them differ in
// every one of those words; `base` tells them apart. The record the import makes of it.
Bytes writeParameterFile(const std::string& path, int base) {
    std::ofstream out(path);
    out << "[Parameters]\n";
    std::vector<Word> words;
    for (int n = 0; n < 85; ++n) {
        if (n == 1 || n == 3 || n == 19) continue;  // the import leaves these 0
        const bool isFloat = n >= 29 && n <= 59;
        const double value = isFloat ? base + n + 0.5 : base + n;
        out << n << "=" << (isFloat ? std::to_string(base + n) + ",5" : std::to_string(base + n))
            << "\n";
        words.push_back({n, value});
    }
    return sensorRecord(words);
}

class TwoPrograms : public testing::Test {
  protected:
    TwoPrograms()
        : workDir_(scratch_.path()),
          tokens_(workDir_,
                  {TokenState::ready(
                      0x5EED0002, "Shared",
                      {{kBoard,
                        {{kSensor, sensorRecord({})}, {kNeighbour, sensorRecord({{4, 7}})}}}})}),
          first_(workDir_, "first"),
          second_(workDir_, "second") {}

    void TearDown() override {
        if (!HasFailure()) return;
        std::cerr << "screens: " << first_.screenshot("two_programs_failure_first") << ", "
                  << second_.screenshot("two_programs_failure_second") << "\n";
    }

    rig::ScratchFolder scratch_{"e2e"};
    std::string workDir_;
    TokenServer tokens_;
    ProgramSession first_;
    ProgramSession second_;
};

TEST_F(TwoPrograms, ImportIntoOneSensorAtTheSameMoment) {
    const std::string fileA = workDir_ + "/a.ini";
    const std::string fileB = workDir_ + "/b.ini";
    const Bytes recordA = writeParameterFile(fileA, 1000);
    const Bytes recordB = writeParameterFile(fileB, 2000);
    const Bytes neighbour = *sensorFile(TokenState::load(tokens_.stateFile(0)), kBoard, kNeighbour);

    ProgramSession* sessions[] = {&first_, &second_};
    WindowId sensors[2];
    for (int i = 0; i < 2; ++i) {
        sessions[i]->pressMainButton("edit");
        sensors[i] = sessions[i]->desktop().waitForWindow(title::kSensors);
    }

    for (int round = 0; round < kRounds; ++round) {
        // Both file dialogs open with the file name typed; then Enter in both at once, each
        // from a thread of the test.
        WindowId dialogs[2];
        for (int i = 0; i < 2; ++i) {
            sessions[i]->pressSensorsButton(sensors[i], 0, "importFile");
            dialogs[i] =
                sessions[i]->typeFileName(title::kOpenFile, (i + round) % 2 == 0 ? fileA : fileB);
        }
        std::exception_ptr failures[2];
        std::thread imports[2];
        for (int i = 0; i < 2; ++i) {
            imports[i] = std::thread([&, i] {
                try {
                    sessions[i]->takeFile(dialogs[i]);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
        for (std::thread& import : imports) import.join();
        for (const std::exception_ptr& failure : failures) {
            if (failure) std::rethrow_exception(failure);
        }

        // Each program is back once its editor opens on the sensor (the editor's read comes
        // after the import in the program's queue).
        for (int i = 0; i < 2; ++i) {
            const Desktop& desktop = sessions[i]->desktop();
            sessions[i]->pressSensorsButton(sensors[i], 0, "edit");
            const WindowId editor = desktop.waitForWindow(title::kEditor);
            EXPECT_TRUE(desktop.windowsTitled(title::kError).empty()) << "program " << i;
            desktop.keys(editor, {"Escape"});
            ASSERT_TRUE(desktop.waitUntilGone(editor));
        }
        const TokenState state = TokenState::load(tokens_.stateFile(0));
        const std::optional<Bytes> written = sensorFile(state, kBoard, kSensor);
        ASSERT_TRUE(written == recordA || written == recordB) << "round " << round;
        EXPECT_EQ(sensorFile(state, kBoard, kNeighbour), neighbour);
        // A write replaces the file, which then comes last in the board's directory.
        std::vector<std::uint16_t> present = sensorsOf(state, kBoard);
        std::sort(present.begin(), present.end());
        EXPECT_EQ(present, (std::vector<std::uint16_t>{kSensor, kNeighbour}));
    }

    for (ProgramSession* session : sessions) {
        session->desktop().close(sensors[session == &first_ ? 0 : 1]);
        EXPECT_EQ(session->closeAndWait(), 0);
    }
}

}  // namespace
}  // namespace e2e
