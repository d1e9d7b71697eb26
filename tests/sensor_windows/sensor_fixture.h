#pragma once

// Tests of the sensor windows: a token with boards of sensor records, and what reached its
// sensor files read back from it.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/types.h"
#include "sensors/records/sensor_record.h"
#include "tests/support/window_fixture.h"

namespace windowtest {

inline constexpr std::uint32_t kTokenId = 0x0A0B0C0D;
inline constexpr char kTokenName[] = "Bench";
inline constexpr std::uint16_t kSlot = 0;
inline constexpr std::uint16_t kBoard = 5;

using Sensors = std::map<std::uint16_t, emulator::Bytes>;
using Boards = std::map<std::uint16_t, Sensors>;

emulator::Bytes bytesOf(const SensorRecord& record);
SensorRecord recordOf(const emulator::Bytes& bytes);
// 340 bytes in which every word differs from its neighbours.
SensorRecord patternRecord(std::uint32_t seed);

// A token formatted by this program, named kTokenName, with the given boards.
emulator::TokenState boardToken(const Boards& boards, std::uint32_t id = kTokenId);

// Commands of the journal that change files: CREATE FILE, DELETE FILE, UPDATE BINARY.
std::vector<emulator::Bytes> fileChanges(const std::vector<emulator::JournalEntry>& journal);

class SensorWindowTest : public WindowTest {
  protected:
    // The sensor's file on the board of the token in the reader; none when it is not there.
    std::optional<emulator::Bytes> sensorFile(std::uint16_t sensor, std::uint16_t board = kBoard,
                                              int reader = 0) {
        return token(reader).fileContents({board, sensor});
    }
};

}  // namespace windowtest
