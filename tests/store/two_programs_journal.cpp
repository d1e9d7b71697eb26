#include "tests/store/two_programs_journal.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/store/two_programs_record.h"

namespace twoprograms {

namespace {

using emulator::Bytes;

constexpr std::uint16_t kOk = 0x9000;
constexpr std::size_t kFcpDescriptor = 8;
constexpr std::size_t kFcpId = 12;
constexpr std::uint8_t kDirectoryDescriptor = 0x38;
// A listing of the board or the root cannot take more steps than this.
constexpr std::size_t kMaxListingSteps = 16;

Bytes header(const char (&hex)[12]) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < sizeof hex; i += 3) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    }
    return bytes;
}

bool isLogout(const Bytes& command) {
    return command == header("80 40 00 00");
}

std::uint16_t statusWord(const Bytes& response) {
    if (response.size() < 2) return 0;
    return static_cast<std::uint16_t>(response[response.size() - 2] << 8 | response.back());
}

Bytes dataOf(const Bytes& bytes) {
    if (bytes.size() < 2) return {};
    return Bytes(bytes.begin(), bytes.end() - 2);
}

// The data field of a command: header, Lc, data (Le, if any, is not part of it). Lc 0 with
// data carries 256 bytes.
Bytes commandData(const Bytes& command) {
    if (command.size() <= 5) return {};
    const std::size_t length = command[4] == 0 ? 256 : command[4];
    if (command.size() < 5 + length) return {};
    return Bytes(command.begin() + 5, command.begin() + 5 + static_cast<long>(length));
}

Bytes path(std::initializer_list<std::uint16_t> ids) {
    Bytes bytes;
    for (std::uint16_t id : ids) {
        bytes.push_back(static_cast<std::uint8_t>(id));
        bytes.push_back(static_cast<std::uint8_t>(id >> 8));
    }
    return bytes;
}

// Walks a session's commands one by one.
class Cursor {
  public:
    explicit Cursor(const Journal& session) : session_(session) {}

    bool atEnd() const { return next_ == session_.size(); }
    const emulator::JournalEntry& last() const { return session_[next_ - 1]; }

    // Takes the next command when it has this header, this data (when given) and, when
    // answered must be true, was answered 90 00.
    bool take(const char (&hex)[12], const std::optional<Bytes>& data = std::nullopt,
              bool answered = true) {
        if (atEnd()) return false;
        const auto& entry = session_[next_];
        if (entry.command.size() < 4 ||
            !std::equal(entry.command.begin(), entry.command.begin() + 4, header(hex).begin())) {
            return false;
        }
        if (data && commandData(entry.command) != *data) return false;
        if (answered && statusWord(entry.response) != kOk) return false;
        ++next_;
        return true;
    }

  private:
    const Journal& session_;
    std::size_t next_ = 0;
};

// The walk of a listing after the listed directory was selected: first entry, then the entry
// after each one named, stepping back out of every directory, until the token has no more.
bool listingWalk(Cursor& cursor) {
    if (!cursor.take("00 A4 00 04", Bytes{}, false)) return false;
    for (std::size_t step = 0; step < kMaxListingSteps; ++step) {
        const Bytes answer = cursor.last().response;
        if (statusWord(answer) != kOk) return cursor.atEnd();
        if (answer.size() < kFcpId + 2) return false;
        if (answer[kFcpDescriptor] == kDirectoryDescriptor &&
            !cursor.take("00 A4 03 04", Bytes{})) {
            return false;
        }
        const Bytes id(answer.begin() + kFcpId, answer.begin() + kFcpId + 2);
        if (!cursor.take("00 A4 00 06", id, false)) return false;
    }
    return false;
}

// READ BINARY of a whole record in two pieces; their data into record.
bool readRecordPieces(Cursor& cursor, Bytes& record) {
    if (!cursor.take("00 B0 00 00")) return false;
    record = dataOf(cursor.last().response);
    if (!cursor.take("00 B0 01 00")) return false;
    const Bytes rest = dataOf(cursor.last().response);
    record.insert(record.end(), rest.begin(), rest.end());
    return true;
}

// UPDATE BINARY of a whole record in two pieces; their data into record.
bool writeRecordPieces(Cursor& cursor, Bytes& record) {
    if (!cursor.take("00 D6 00 00")) return false;
    record = commandData(cursor.last().command);
    if (!cursor.take("00 D6 01 00")) return false;
    const Bytes rest = commandData(cursor.last().command);
    record.insert(record.end(), rest.begin(), rest.end());
    return true;
}

std::optional<std::uint16_t> selectedSensor(Cursor& cursor) {
    for (std::uint16_t sensor : kSensors) {
        if (cursor.take("00 A4 08 04", path({kBoard, sensor}))) return sensor;
    }
    return std::nullopt;
}

// A session that logged in as user: a name read, or a sensor read or written.
void userSession(Cursor& cursor, SessionKind& kind) {
    if (cursor.take("00 A4 08 04", path({0x0000, 0x0000, 0x1000}))) {
        if (cursor.take("00 B0 00 00") && cursor.atEnd()) kind.operation = "ReadTokenName";
        return;
    }
    const auto sensor = selectedSensor(cursor);
    if (!sensor) return;
    kind.sensor = *sensor;
    if (readRecordPieces(cursor, kind.record)) {
        if (cursor.atEnd()) kind.operation = "ReadDataFile";
        return;
    }
    if (cursor.take("00 E4 00 00") && cursor.take("00 A4 08 04", path({kBoard})) &&
        cursor.take("00 E0 00 00") && writeRecordPieces(cursor, kind.record) && cursor.atEnd()) {
        kind.operation = "WriteDataFile";
    }
}

}  // namespace

SplitJournal splitSessions(const Journal& journal) {
    SplitJournal split;
    std::size_t i = 0;
    while (i < journal.size()) {
        if (!isLogout(journal[i].command)) {
            split.problem = "command " + std::to_string(i) + " lies outside every session";
            return split;
        }
        SessionCommands session{i, {}};
        std::size_t end = i + 1;
        while (end < journal.size() && !isLogout(journal[end].command)) {
            session.commands.push_back(journal[end]);
            ++end;
        }
        if (end == journal.size()) {
            split.problem = "the session opened at command " + std::to_string(i) + " never ends";
            return split;
        }
        split.sessions.push_back(std::move(session));
        i = end + 1;
    }
    return split;
}

SessionKind classifySession(const Journal& session) {
    Cursor cursor(session);
    SessionKind kind;
    if (cursor.take("00 20 00 02")) {
        userSession(cursor, kind);
    } else if (cursor.take("00 A4 00 04", path({0x3F00}))) {
        if (listingWalk(cursor)) kind.operation = "ListDirectoryOfTheRoot";
    } else if (cursor.take("00 A4 08 04", path({kBoard}))) {
        if (listingWalk(cursor)) kind.operation = "ListDirectoryOfTheBoard";
    }
    if (kind.operation.empty()) kind.record.clear();
    return kind;
}

}  // namespace twoprograms
