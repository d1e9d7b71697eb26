// Measures the board sensors window opening a board of 17 sensors and the parameter editor
// saving a sensor, each beside the bare PC/SC sessions with the same commands. Run it inside
// scripts/pcsc-sandbox; the windows are real and headless.

#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bare_pcsc.h"
#include "bench/report_table.h"
#include "bench/stats.h"
#include "bench/window_bench.h"
#include "sensors/Importexport.h"
#include "sensors/Unit2.h"
#include "sensors/Unit7.h"
#include "store/administration.h"
#include "store/enumeration.h"
#include "store/files.h"
#include "store/session.h"
#include "tests/support/token_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

// The token sits in reader 0 and the store calls address it as slot kSlot.
constexpr int kReader = 0;
constexpr std::uint32_t kTokenId = 0x0A0B0C0D;
constexpr std::uint16_t kSlot = 0;
constexpr std::uint16_t kBoard = 5;
constexpr SensorId kEditedSensor = 0x2004;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every valid sensor on board kBoard, each record filled with the low byte of its id, so 0x2004
// gives a record of 0x04 bytes.
emulator::TokenState benchToken() {
    std::map<std::uint16_t, emulator::Bytes> sensors;
    for (SensorId id : ValidSensorIds()) {
        sensors[id] = emulator::Bytes(SensorRecord::kByteCount, static_cast<std::uint8_t>(id));
    }
    return emulator::TokenState::ready(kTokenId, "Bench", {{kBoard, sensors}});
}

// The commands each of a window operation's token sessions sends, recorded by running the
// store calls the window makes one at a time.
std::vector<CommandReplay> recordSessions(emulator::VirtualToken& token,
                                          const std::vector<std::function<void()>>& sessions) {
    // Each store call runs with a freshly cleared journal, giving one replay per call, in call
    // order.
    std::vector<CommandReplay> replays;
    for (const auto& session : sessions) {
        token.clearJournal();
        session();
        replays.push_back(replayOf(token.journal()));
    }
    return replays;
}

// storeCalls must send the same commands as run; measure checks the counts before timing.
struct WindowOperation {
    std::string name;
    std::vector<std::function<void()>> storeCalls;
    // Runs the window operation once and returns the time it took in ms.
    std::function<double()> run;
};

// The store calls run once here, outside the timing, so in the editor operation the record is
// written before the first timed run.
OperationResult measure(const WindowOperation& operation, emulator::VirtualToken& token,
                        int repeat) {
    const std::vector<CommandReplay> replays = recordSessions(token, operation.storeCalls);
    std::size_t sessionCommands = 0;
    for (const CommandReplay& replay : replays) sessionCommands += replay.commands.size();
    // One untimed run of the window, whose command count must equal the recorded store calls'
    // total.
    token.clearJournal();
    operation.run();
    if (token.journal().size() != sessionCommands) {
        throw std::runtime_error(operation.name + ": the window sent " +
                                 std::to_string(token.journal().size()) +
                                 " commands, its store calls " + std::to_string(sessionCommands));
    }

    std::vector<double> commands;
    std::vector<double> op;
    std::vector<double> bare;
    std::vector<double> alone;
    // Each run times the window, counts its commands from the journal, and replays every recorded
    // session for both floors.
    for (int i = 0; i < repeat; ++i) {
        token.clearJournal();
        op.push_back(operation.run());
        commands.push_back(static_cast<double>(token.journal().size()));
        double bareMs = 0;
        double aloneMs = 0;
        for (const CommandReplay& replay : replays) bareMs += timeBareSession(replay, false);
        for (const CommandReplay& replay : replays) aloneMs += timeCommandsAlone(replay);
        bare.push_back(bareMs);
        alone.push_back(aloneMs);
    }
    return {operation.name, summarize(commands), summarize(op), summarize(bare), summarize(alone)};
}

// showBoard from its call until the window has closed again, closed as soon as it shows.
double openBoard(TForm2& form) {
    // The close is queued before showBoard is called, so it fires from the event loop that runs
    // while the board shows, and the timing ends when showBoard returns.
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    const Clock::time_point start = Clock::now();
    form.showBoard(kSlot, kBoard, false, kTokenId);
    return millisecondsSince(start);
}

// The editor's Save, from the click until the editor has written the file.
double saveFromEditor(TForm7& editor, TImporterExporter& importerExporter, SensorRecord& record) {
    // The clock starts inside the queued callback, so the editor's setup in editRecord is not
    // timed; the callback writes elapsed through its reference capture.
    double elapsed = 0;
    QTimer::singleShot(0, &editor, [&] {
        auto* save = editor.findChild<QPushButton*>("ButtonOk");
        const Clock::time_point start = Clock::now();
        save->click();
        elapsed = millisecondsSince(start);
    });
    editor.editRecord(kSlot, kBoard, importerExporter, record, kEditedSensor, kTokenId);
    // An editor still visible after editRecord returns means Save did not close it.
    if (editor.isVisible()) throw std::runtime_error("the editor did not save");
    return elapsed;
}

int runBench(const BenchOptions& options) {
    rig::waitForReaders();
    // The only token, kept plugged in for both operations.
    rig::PluggedToken plugged(kReader, benchToken());
    emulator::VirtualToken& token = plugged.token();

    TForm2 form;
    TForm7 editor;
    TImporterExporter importerExporter;
    // Word 4 is 120 and float word 29 is 1.5; the editor's Save and the store call at
    // WriteDataFile both write this record.
    SensorRecord record;
    record.setIntWord(4, 120);
    record.setFloatWord(29, 1.5f);

    // The opening's store calls read the token's id, name and free space, then list board kBoard.
    const std::vector<WindowOperation> operations = {
        {"open board, 17 sensors",
         {[] { ReadTokenId(kSlot); }, [] { ReadTokenName(kSlot); },
          [] { ReadTokenFreeSpace(kSlot); }, [] { ListDirectory(FilePath{kBoard}, kSlot); }},
         [&] { return openBoard(form); }},
        {"editor Save",
         {[] { ReadTokenId(kSlot); },  // the check that the token is still the one shown
          [&] {
              // Writes the whole record, kByteCount bytes, to sensor kEditedSensor on board
              // kBoard.
              WriteDataFile(FilePath{kBoard, kEditedSensor}, record.bytes().data(),
                            SensorRecord::kByteCount, kSlot);
          }},
         [&] { return saveFromEditor(editor, importerExporter, record); }},
    };

    std::printf(
        "sensor_windows_bench: %d runs per column, token in '%s'\n"
        "(a) bare PC/SC sessions with the same commands, (b) the commands alone on an open "
        "connection\n\n",
        options.repeat, rig::readerName(kReader).c_str());
    std::vector<OperationResult> results;
    // The board is opened first, and the editor's Save is measured after it.
    for (const WindowOperation& operation : operations) {
        results.push_back(measure(operation, token, options.repeat));
    }
    printReport(stdout, results);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // 200 runs by default and at most 10000, with no --delay-ms.
    return runWindowBenchMain(argc, argv,
                              {"sensor_windows_bench",
                               "opening a board and the editor's Save against bare PC/SC",
                               200,
                               10000,
                               {}},
                              runBench);
}
