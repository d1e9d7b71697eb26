// One of the two programs of the two programs test: runs store operations on token 0 for a
// number of rounds, checks every result, and writes what it did to a report file.
//
//   two_programs_worker writer|reader ROUNDS REPORT
//
// It starts when its standard input ends, so that the test can start both programs at once.
// The writer replaces the two sensors in turn and reads each back; the reader lists the root
// and the board, reads the name and reads a sensor. Every operation must complete or fail
// with code 17 (the token is held by the other program).
//
// Report lines: "completed OPERATION COUNT", "busy COUNT", "failure TEXT".

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/administration.h"
#include "store/files.h"
#include "store/session.h"
#include "tests/store/two_programs_record.h"

namespace {

using twoprograms::kBoard;
using twoprograms::kSensors;
using twoprograms::RecordMark;

constexpr std::size_t kReadCapacity = 0x4FFF;
constexpr std::int16_t kLockTimeoutCode = 17;

std::string markText(const std::optional<RecordMark>& mark) {
    if (!mark) return "no complete record";
    return "writer " + std::to_string(mark->writer) + " round " + std::to_string(mark->round) +
           " sensor " + std::to_string(mark->sensor);
}

class Worker {
  public:
    // Runs one operation; its result when it completed. A lock timeout counts as busy,
    // anything else as a failure.
    template <typename Result>
    std::optional<Result> attempt(const std::string& operation, std::uint32_t round,
                                  const std::function<Result()>& run) {
        try {
            Result result = run();
            ++completed_[operation];
            return result;
        } catch (const rtError& e) {
            if (e.code == kLockTimeoutCode) {
                ++busy_;
            } else {
                fail(operation, round, "code " + std::to_string(e.code) + ": " + e.message);
            }
        } catch (const std::exception& e) {
            fail(operation, round, e.what());
        } catch (...) {
            fail(operation, round, "a failure that is not rtError");
        }
        return std::nullopt;
    }

    void fail(const std::string& operation, std::uint32_t round, const std::string& what) {
        failures_.push_back(operation + " in round " + std::to_string(round) + ": " + what);
    }

    std::optional<RecordMark> readSensor(std::uint16_t sensor, std::uint32_t round) {
        const auto bytes = attempt<emulator::Bytes>("ReadDataFile", round, [sensor] {
            emulator::Bytes buffer(kReadCapacity);
            buffer.resize(ReadDataFile({kBoard, sensor}, buffer.data(), buffer.size(), 0));
            return buffer;
        });
        if (!bytes) return std::nullopt;
        const auto mark = twoprograms::readRecord(*bytes);
        if (!mark || mark->sensor != sensor) {
            fail("ReadDataFile", round, "the sensor holds " + markText(mark));
            return std::nullopt;
        }
        return mark;
    }

    void writerRound(std::uint32_t round) {
        const std::uint16_t sensor = kSensors[round % 2];
        const RecordMark mark{twoprograms::kWriter, round, sensor};
        const auto written = attempt<bool>("WriteDataFile", round, [&mark] {
            const emulator::Bytes record = twoprograms::makeRecord(mark);
            return WriteDataFile({kBoard, mark.sensor}, record.data(), record.size(), 0);
        });
        if (written) lastWritten_[sensor] = mark;

        const auto read = readSensor(sensor, round);
        const auto expected = lastWritten_.count(sensor)
                                  ? lastWritten_[sensor]
                                  : RecordMark{twoprograms::kSeedWriter, 0, sensor};
        if (read && !(*read == expected)) {
            fail("ReadDataFile", round,
                 "read back " + markText(read) + " instead of " + markText(expected));
        }
    }

    void readerRound(std::uint32_t round) {
        const auto root = attempt<std::vector<FileId>>("ListDirectoryOfTheRoot", round,
                                                       [] { return ListDirectory({}, 0); });
        if (root && *root != std::vector<FileId>{0x0000, kBoard}) {
            fail("ListDirectoryOfTheRoot", round, "unexpected entries");
        }
        auto board = attempt<std::vector<FileId>>("ListDirectoryOfTheBoard", round,
                                                  [] { return ListDirectory({kBoard}, 0); });
        if (board) {
            std::sort(board->begin(), board->end());
            if (*board != std::vector<FileId>(std::begin(kSensors), std::end(kSensors))) {
                fail("ListDirectoryOfTheBoard", round, "unexpected entries");
            }
        }
        const auto name =
            attempt<std::string>("ReadTokenName", round, [] { return ReadTokenName(0); });
        if (name && *name != twoprograms::kTokenName) {
            fail("ReadTokenName", round, "read '" + *name + "'");
        }

        // A sensor only ever moves on to a later record of the writer's.
        const std::uint16_t sensor = kSensors[round % 2];
        const auto read = readSensor(sensor, round);
        if (!read) return;
        const bool known = read->writer == twoprograms::kWriter ||
                           (read->writer == twoprograms::kSeedWriter && read->round == 0);
        if (!known || read->round < lastSeen_[sensor]) {
            fail("ReadDataFile", round,
                 "read " + markText(read) + " after round " + std::to_string(lastSeen_[sensor]));
        }
        lastSeen_[sensor] = std::max(lastSeen_[sensor], read->round);
    }

    bool report(const std::string& file) const {
        std::ofstream out(file);
        for (const auto& [operation, count] : completed_) {
            out << "completed " << operation << ' ' << count << '\n';
        }
        out << "busy " << busy_ << '\n';
        for (const auto& failure : failures_) out << "failure " << failure << '\n';
        out.close();
        return static_cast<bool>(out) && failures_.empty();
    }

  private:
    std::map<std::string, int> completed_;
    int busy_ = 0;
    std::vector<std::string> failures_;
    std::map<std::uint16_t, RecordMark> lastWritten_;
    std::map<std::uint16_t, std::uint32_t> lastSeen_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string role = argv[1];
    if (role != "writer" && role != "reader") return 2;
    const long rounds = std::strtol(argv[2], nullptr, 10);
    if (rounds <= 0) return 2;

    char discard[64];
    while (::read(STDIN_FILENO, discard, sizeof discard) > 0) {
    }

    Worker worker;
    for (std::uint32_t round = 1; round <= static_cast<std::uint32_t>(rounds); ++round) {
        if (role == "writer") {
            worker.writerRound(round);
        } else {
            worker.readerRound(round);
        }
    }
    return worker.report(argv[3]) ? 0 : 1;
}
