/*
 * Restores a backup image onto a token. makePlan compares the image with the token as read in the
 * same session and lists the deletions, the name write, the new boards and the sensor writes, with
 * their memory cost. checkPlan refuses a plan that deletes without replace or does not fit in free
 * memory plus what it frees. Execution then carries out the steps, checking each write against
 * what the store call gives back and collecting mismatches rather than throwing. When deletions
 * need confirmation, the first session ends to ask, and a second session reads the token again and
 * goes on only if the deletion list is the same.
 */
#include "app/companion/restore.h"

#include <cstdint>
#include <optional>

#include "store/administration.h"
#include "store/session_files.h"
#include "store/text_codec.h"
#include "store/whole_token.h"

namespace {

// What the token's memory accounting charges: a directory 64 bytes, a data file 32 and its
// size; the name file holds a 5-byte header before the name.
constexpr std::int64_t kDirectoryCost = 64;
constexpr std::int64_t kFileCost = 32;
constexpr std::int64_t kNameHeaderSize = 5;

// Gives the charge for one data file. For example, a 100-byte sensor file costs 32 + 100 = 132
// bytes.
std::int64_t fileCost(std::size_t size) {
    return kFileCost + static_cast<std::int64_t>(size);
}

// A 10-byte name costs 32 + 5 + 10 = 47 bytes. A name that Utf8ToCp1251 cannot convert is charged
// as header only, 37 bytes.
std::int64_t nameFileCost(const std::string& nameUtf8) {
    const std::optional<std::string> bytes = Utf8ToCp1251(nameUtf8);
    return fileCost(static_cast<std::size_t>(kNameHeaderSize) + (bytes ? bytes->size() : 0));
}

// One sensor file to write. present chooses replacing the file in place over creating a new one.
struct SensorStep {
    FileId board = 0;
    const SensorImage* sensor = nullptr;
    bool present = false;  // a file is there and holds other bytes
};

// Everything the restore will do to one token, worked out from the token as read.
struct Plan {
    std::vector<std::pair<FileId, SensorId>> sensorDeletions;  // on boards the image keeps
    std::vector<const BoardImage*> boardDeletions;             // whole boards, token's side
    std::vector<FileId> newBoards;
    std::vector<SensorStep> writes;
    std::size_t unchanged = 0;
    bool writeName = false;
    std::int64_t needed = 0;  // bytes the writes take
    std::int64_t freed = 0;   // bytes the deletions and replacements give back
    // The token's free memory as read, or 0 when the read image does not give it.
    std::uint32_t freeMemory = 0;

    bool deletes() const { return !sensorDeletions.empty() || !boardDeletions.empty(); }

    // Whole boards are listed first, then single sensor files. The same list is shown in the
    // question and compared in the second session, so its order must come out the same from the
    // same token.
    std::vector<std::string> deletionLines() const {
        std::vector<std::string> lines;
        for (const BoardImage* board : boardDeletions) {
            lines.push_back("board " + std::to_string(board->number) + " with its " +
                            std::to_string(board->sensors.size()) + " sensor file(s)");
        }
        for (const auto& [board, sensor] : sensorDeletions) {
            lines.push_back(DescribePlace({{}, {}, board, sensor}));
        }
        return lines;
    }
};

// Works out the plan in two passes, first over the token's boards and then over the image's. Freed
// memory counts everything removed or overwritten: a deleted board returns 64 bytes plus each
// file's cost, and a replaced sensor returns its old file's cost while the new one adds to needed.
// A sensor whose file equals the image's is counted as unchanged and not written.
Plan makePlan(const TokenImage& image, const TokenImage& onToken) {
    Plan plan;
    plan.freeMemory = onToken.freeMemory.value_or(0);
    for (const BoardImage& board : onToken.boards) {
        const BoardImage* wanted = image.findBoard(board.number);
        if (wanted == nullptr) {
            plan.boardDeletions.push_back(&board);
            plan.freed += kDirectoryCost;
            for (const SensorImage& sensor : board.sensors) plan.freed += fileCost(sensor.size);
            continue;
        }
        for (const SensorImage& sensor : board.sensors) {
            if (FindSensor(*wanted, sensor.id) == nullptr) {
                plan.sensorDeletions.push_back({board.number, sensor.id});
                plan.freed += fileCost(sensor.size);
            }
        }
    }
    // The name is written only when the image has one and it differs. A token name absent from the
    // image is left in place.
    if (image.name && image.name != onToken.name) {
        plan.writeName = true;
        plan.needed += nameFileCost(*image.name);
        if (onToken.name) plan.freed += nameFileCost(*onToken.name);
    }
    for (const BoardImage& board : image.boards) {
        const BoardImage* present = onToken.findBoard(board.number);
        if (present == nullptr) {
            plan.newBoards.push_back(board.number);
            plan.needed += kDirectoryCost;
        }
        for (const SensorImage& sensor : board.sensors) {
            const SensorImage* old = present == nullptr ? nullptr : FindSensor(*present, sensor.id);
            // Equal files are skipped, so a write with present set always replaces a file holding
            // other bytes.
            if (old != nullptr && *old == sensor) {
                ++plan.unchanged;
                continue;
            }
            plan.writes.push_back({board.number, &sensor, old != nullptr});
            plan.needed += fileCost(sensor.size);
            if (old != nullptr) plan.freed += fileCost(old->size);
        }
    }
    return plan;
}

std::vector<std::string> plannedLines(const Plan& plan, const TokenImage& image) {
    std::vector<std::string> lines;
    for (const std::string& deletion : plan.deletionLines()) lines.push_back("delete " + deletion);
    if (plan.writeName) lines.push_back("write the name \"" + *image.name + "\"");
    for (FileId board : plan.newBoards) lines.push_back("create board " + std::to_string(board));
    for (const SensorStep& step : plan.writes) {
        lines.push_back("write " + DescribePlace({{}, {}, step.board, step.sensor->id}) +
                        (step.present ? " (replacing other contents)" : " (new)"));
    }
    return lines;
}

// Refuses a plan that would delete without replace, or would not fit.
void checkPlan(const Plan& plan, const TokenRef& token, bool replace) {
    if (plan.deletes() && !replace) {
        std::string what;
        for (const std::string& line : plan.deletionLines()) {
            what += (what.empty() ? "" : "; ") + line;
        }
        throw CompanionError(ExitStatus::Refused, token.place(),
                             "holds what the backup lacks (" + what +
                                 "); nothing was changed (--replace deletes it)");
    }
    // Freed bytes count as available. For example, with 1000 bytes free and 200 freed, a plan
    // needing 1100 fits and one needing 1300 throws NoRoom.
    const std::int64_t available = static_cast<std::int64_t>(plan.freeMemory) + plan.freed;
    if (plan.needed > available) {
        throw CompanionError(ExitStatus::NoRoom, token.place(),
                             "the backup does not fit: it needs " + std::to_string(plan.needed) +
                                 " bytes, the token has " + std::to_string(plan.freeMemory) +
                                 " bytes free" +
                                 (plan.freed > 0 ? " and " + std::to_string(plan.freed) +
                                                       " bytes in what is deleted or replaced"
                                                 : "") +
                                 "; nothing was changed");
    }
}

// Carries out a plan's steps in the one session and tallies them in the caller's result. Each
// store call goes through StoreCall with a message and the place it concerns. Verification
// mismatches are collected in the result instead of stopping the restore.
class Execution {
  public:
    Execution(const TokenRef& token, TokenSession& session, ProgressLine& progress,
              RestoreResult& result)
        : token_(token), session_(session), progress_(progress), result_(result) {}

    // Sensor files on kept boards go first. For a whole board, its files are deleted before the
    // board's directory.
    void deleteEntries(const Plan& plan) {
        progress_.show("deleting what the backup lacks");
        for (const auto& [board, sensor] : plan.sensorDeletions) remove(board, sensor);
        for (const BoardImage* board : plan.boardDeletions) {
            for (const SensorImage& sensor : board->sensors) remove(board->number, sensor.id);
            remove(board->number, std::nullopt);
        }
    }

    void writeName(const std::string& name) {
        // At most two attempts: the name is written and read back, and a second write follows only
        // when the read-back differs. Two mismatches record a failure and leave nameWritten false.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::optional<std::string> readBack =
                StoreCall(token_.place(), "cannot write the token's name", [&] {
                    WriteTokenName(name, session_);
                    return ReadStoredTokenName(session_);
                });
            if (readBack == name) {
                result_.nameWritten = true;
                return;
            }
        }
        result_.verificationFailures.push_back(DescribePlace(token_.place()) +
                                               ": the name read back differs from \"" + name +
                                               "\", also after writing it again");
    }

    void createBoard(FileId board) {
        StoreCall(token_.place(board), "cannot create the board",
                  [&] { CreateDirectory(FilePath{board}, session_); });
        ++result_.boardsCreated;
    }

    void writeSensor(const SensorStep& step) {
        const SensorImage& sensor = *step.sensor;
        const FilePath path{step.board, sensor.id};
        const std::vector<std::uint8_t> bytes = sensor.fileBytes();
        StoreCall(token_.place(step.board, sensor.id), "cannot write the sensor file", [&] {
            // Compares what the first create or replace returns with the bytes. On a mismatch, one
            // more replace is tried, and a failure is recorded only if that also differs.
            if ((step.present ? ReplaceDataFile(path, bytes, session_)
                              : CreateDataFile(path, bytes, session_)) == bytes ||
                ReplaceDataFile(path, bytes, session_) == bytes) {
                ++result_.written;
                return;
            }
            result_.verificationFailures.push_back(
                DescribePlace(token_.place(step.board, sensor.id)) +
                ": the file read back differs from the backup, also after writing it again");
        });
    }

  private:
    // An empty sensor means the board's directory itself.
    void remove(FileId board, std::optional<SensorId> sensor) {
        const FilePath path = sensor ? FilePath{board, *sensor} : FilePath{board};
        StoreCall(token_.place(board, sensor),
                  sensor ? "cannot delete the sensor file" : "cannot delete the board",
                  [&] { DeleteEntry(path, session_); });
        ++result_.deleted;
    }

    const TokenRef& token_;
    TokenSession& session_;
    ProgressLine& progress_;
    RestoreResult& result_;
};

TokenImage readInSession(TokenRef& token, TokenSession& session) {
    return StoreCall(token.place(), "cannot read the token",
                     [&] { return ImageOfToken(ReadWholeToken(session)); });
}

// Reads the token and works out the plan in the session; carries it out there unless a
// question must be asked first (then the session ends and false is returned).
bool restoreInSession(const TokenImage& image, TokenRef& token, TokenSession& session,
                      const RestoreOptions& options, bool confirmed, ProgressLine& progress,
                      RestoreResult& result, std::vector<std::string>& deletions) {
    // The read, the plan and the changes all happen in this one session, so the plan matches the
    // token it acts on.
    progress.show("checking the token");
    const TokenImage onToken = readInSession(token, session);
    const Plan plan = makePlan(image, onToken);
    // A dry run still passes through checkPlan, so it reports the same refusals a real run would.
    checkPlan(plan, token, options.replace);
    result.unchanged = plan.unchanged;
    if (options.dryRun) {
        result.planned = plannedLines(plan, image);
        return true;
    }
    // On the first pass, the deletion lines go back to the caller and the session ends with
    // nothing changed. On the second pass, the fresh plan must name exactly the same deletions, or
    // the token changed while the question was asked.
    if (plan.deletes() && options.confirmDeletions) {
        if (!confirmed) {
            deletions = plan.deletionLines();
            return false;
        }
        if (plan.deletionLines() != deletions) {
            throw CompanionError(ExitStatus::Refused, token.place(),
                                 "the token changed while the question was asked; nothing was "
                                 "changed, run the command again");
        }
    }
    // The order matters: deletions come first so their memory is free, then the name, then each
    // new board followed by its sensor files, and last the writes on boards the token already had.
    Execution execution(token, session, progress, result);
    if (plan.deletes()) execution.deleteEntries(plan);
    if (plan.writeName) execution.writeName(*image.name);
    for (FileId board : plan.newBoards) {
        // The new boards' files come right after it, inside it.
        execution.createBoard(board);
        for (const SensorStep& step : plan.writes) {
            if (step.board != board) continue;
            progress.show("sensor " + std::to_string(result.written + 1) + " of " +
                          std::to_string(plan.writes.size()));
            execution.writeSensor(step);
        }
    }
    // Writes on boards created above were already done in that loop.
    for (const SensorStep& step : plan.writes) {
        if (onToken.findBoard(step.board) == nullptr) continue;
        progress.show("sensor " + std::to_string(result.written + 1) + " of " +
                      std::to_string(plan.writes.size()));
        execution.writeSensor(step);
    }
    return true;
}

}  // namespace

RestoreResult RestoreImage(const TokenImage& image, TokenRef& token, const RestoreOptions& options,
                           ProgressLine& progress) {
    RestoreResult result;
    std::vector<std::string> deletions;
    // The first pass runs with confirmed false. It returns true when it finished, whether by a dry
    // run, with no question needed, or with the restore carried out.
    const bool done = token.inSession([&](TokenSession& session) {
        return restoreInSession(image, token, session, options, false, progress, result, deletions);
    });
    if (done) return result;
    progress.clear();
    // The question is asked between the two sessions, outside any session.
    if (!options.confirmDeletions(deletions)) {
        throw CompanionError(ExitStatus::Refused, token.place(),
                             "not confirmed; nothing was changed");
    }
    // The result is cleared because the second session redoes the whole restore from a fresh read,
    // including the unchanged count.
    result = RestoreResult{};
    token.inSession([&](TokenSession& session) {
        return restoreInSession(image, token, session, options, true, progress, result, deletions);
    });
    return result;
}

// Reports "NOT restored" as soon as any verification failed, even when other files were written.
std::string RestoreSummary(const RestoreResult& result, bool dryRun) {
    if (dryRun) {
        return "dry run, nothing changed: " + std::to_string(result.planned.size()) +
               " change(s) would be made, " + std::to_string(result.unchanged) +
               " sensor file(s) already right";
    }
    std::string text = result.verificationFailures.empty() ? "restored: " : "NOT restored: ";
    text += "sensor files: " + std::to_string(result.written) + " written, " +
            std::to_string(result.unchanged) + " already right";
    if (result.deleted > 0) text += ", " + std::to_string(result.deleted) + " entries deleted";
    if (!result.verificationFailures.empty()) {
        text += ", " + std::to_string(result.verificationFailures.size()) + " failed verification";
    }
    return text;
}
