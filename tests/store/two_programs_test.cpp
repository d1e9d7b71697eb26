// Two programs use one token at the same time, one writing and reading back sensors, the
// other listing, reading the name and reading sensors. Each operation completes or is turned
// away with code 17; no sensor ever holds anything but a complete record of the writer's; and
// the token saw one whole operation per session, never two mixed.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "tests/store/enumeration_fixture.h"
#include "tests/store/two_programs_journal.h"
#include "tests/store/two_programs_process.h"
#include "tests/store/two_programs_record.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/token_rig.h"

namespace {

using namespace std::chrono_literals;
using emulator::Bytes;
using twoprograms::kBoard;
using twoprograms::kSensors;
using twoprograms::RecordMark;
using twoprograms::WorkerProcess;
using twoprograms::WorkerReport;

constexpr int kRounds = 30;
constexpr auto kWorkersLimit = 120s;
// Operations per round: the writer writes and reads back, the reader lists twice, reads the
// name and reads a sensor.
constexpr int kWriterOperations = 2;
constexpr int kReaderOperations = 4;
const char* const kLockTimeoutLine = "ERROR: Ошибка токена: таймаут попытки блокировки";

int total(const WorkerReport& report) {
    int sum = report.busy;
    for (const auto& [operation, count] : report.completed) sum += count;
    return sum;
}

// The worker ended well, accounted for every operation, and wrote nothing it should not.
void expectWorkerSound(WorkerProcess& worker, const char* role, int operationsPerRound) {
    SCOPED_TRACE(role);
    const WorkerReport report = worker.report();
    for (const auto& failure : report.failures) ADD_FAILURE() << failure;
    EXPECT_EQ(total(report), kRounds * operationsPerRound)
        << "the report does not account for every operation";
    const std::string out = worker.out();
    const std::string err = worker.err();
    admintest::expectNoSecrets(out + err);
    const auto errors = admintest::splitLines(err);
    for (const auto& line : errors) EXPECT_EQ(line, kLockTimeoutLine);
    EXPECT_EQ(static_cast<int>(errors.size()), report.busy);
}

TEST(TwoPrograms, ShareOneTokenOneWholeOperationAtATime) {
    std::map<std::uint16_t, Bytes> seeded;
    for (std::uint16_t sensor : kSensors) {
        seeded[sensor] = twoprograms::makeRecord({twoprograms::kSeedWriter, 0, sensor});
    }
    rig::PluggedToken plugged(
        0, emulator::TokenState::ready(0x2F2F0001, twoprograms::kTokenName, {{kBoard, seeded}}));
    plugged.token().clearJournal();

    const rig::ScratchFolder scratch("two_programs");
    const std::string& dir = scratch.path();
    twoprograms::StartGate gate;
    WorkerProcess writer("writer", kRounds, dir, gate);
    WorkerProcess reader("reader", kRounds, dir, gate);
    ASSERT_TRUE(writer.started() && reader.started());
    gate.open();
    const auto deadline = std::chrono::steady_clock::now() + kWorkersLimit;
    EXPECT_EQ(writer.wait(deadline), 0);
    EXPECT_EQ(reader.wait(deadline), 0);
    expectWorkerSound(writer, "writer", kWriterOperations);
    expectWorkerSound(reader, "reader", kReaderOperations);

    const auto split = twoprograms::splitSessions(plugged.token().journal());
    ASSERT_EQ(split.problem, "");
    std::map<std::string, int> sessions;
    std::map<std::uint16_t, Bytes> lastWritten = seeded;
    for (const auto& session : split.sessions) {
        const auto kind = twoprograms::classifySession(session.commands);
        if (kind.operation.empty()) {
            ADD_FAILURE() << "the session opened at command " << session.first
                          << " is no single operation: "
                          << testing::PrintToString(admintest::headers(session.commands));
            continue;
        }
        ++sessions[kind.operation];
        if (kind.record.empty()) continue;
        const auto mark = twoprograms::readRecord(kind.record);
        EXPECT_TRUE(mark && mark->sensor == kind.sensor)
            << kind.operation << " at command " << session.first
            << " carried no complete record of its sensor";
        if (kind.operation == "WriteDataFile") lastWritten[kind.sensor] = kind.record;
    }

    std::map<std::string, int> completed = writer.report().completed;
    for (const auto& [operation, count] : reader.report().completed) completed[operation] += count;
    EXPECT_EQ(sessions, completed) << "the token's sessions are not the operations that completed";
    for (std::uint16_t sensor : kSensors) {
        EXPECT_EQ(plugged.token().fileContents({kBoard, sensor}), lastWritten[sensor])
            << "sensor " << sensor << " does not hold the last record written to it";
    }
}

}  // namespace
