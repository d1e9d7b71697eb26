#pragma once

// Virtual tokens for the companion's tests: a source token with boards and sensor records
// that exercise every kind of word, fresh tokens, and what reached each token.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "sensors/records/sensor_record.h"
#include "tests/companion/tokenctl_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/token_rig.h"

namespace companiontest {

inline constexpr char kSourceName[] = "Склад 3";
inline constexpr std::uint16_t kBoard = 5;
inline constexpr std::uint16_t kOtherBoard = 12;

// A record with distinct integers, flags and floats, among them 0.1, negative zero, a
// not-a-number with a payload and the most negative integer.
SensorRecord SampleRecord(int seed);

emulator::Bytes BytesOf(const SensorRecord& record);

// Formatted by this program, named kSourceName, board 5 with sensors 0x1001 and 0x2000, board
// 12 with sensor 0x2003.
emulator::TokenState SourceState(std::uint32_t id);
// Formatted by this program, no name, no boards.
emulator::TokenState FreshState(std::uint32_t id);

// Whether any command in the journal could have changed the token (create, delete, write,
// name or PIN changes, formatting).
bool AnyChangingCommand(const std::vector<emulator::JournalEntry>& journal);

class CompanionTest : public testing::Test {
  protected:
    // Plugs a token into the reader; it stays until the test ends.
    rig::PluggedToken& plug(int reader, const emulator::TokenState& state);
    static std::optional<emulator::Node> contents(rig::PluggedToken& token) {
        return token.token().state().root;
    }
    // A path for a file of this test.
    std::string file(const std::string& name);

  private:
    std::vector<std::unique_ptr<rig::PluggedToken>> tokens_;
    std::unique_ptr<rig::ScratchFolder> scratch_;
};

}  // namespace companiontest
