/*
 * Builds the shared test data: sample sensor records, the source and fresh token states made from
 * them, a journal scan for commands that can change a token, and the fixture's helpers for tokens
 * and scratch files. States go into rig::PluggedToken, and AnyChangingCommand later reads the
 * journal of that token. The fixture keeps every plugged token and the scratch folder alive until
 * the test ends, so references handed out stay valid.
 */
#include "tests/companion/companion_fixture.h"

#include <cmath>
#include <limits>

#include "sensors/records/sensor_words.h"
#include "store/text_codec.h"

namespace companiontest {

SensorRecord SampleRecord(int seed) {
    SensorRecord record;
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        switch (KindOfWord(word)) {
            case WordKind::Integer:
                // Integer words are (word + 1) * (seed + 3), negated on odd words. Seed 1 at word
                // 5 gives -(6 * 4) = -24.
                record.setIntWord(word, (word + 1) * (seed + 3) * (word % 2 == 0 ? 1 : -1));
                break;
            case WordKind::Flag:
                // Flag word 8 is held at 0; every other flag becomes seed + 1.
                record.setIntWord(word, word == 8 ? 0 : seed + 1);
                break;
            case WordKind::Float:
                record.setFloatWord(word,
                                    static_cast<float>(word) / 10.0f + static_cast<float>(seed));
                break;
        }
    }
    // These fixed edge values overwrite whatever the loop put in these words, whatever their kind,
    // so every seed carries them.
    record.setFloatWord(29, 0.1f);
    record.setFloatWord(30, -0.0f);
    record.setWordBits(31, 0x7FC01234);  // not-a-number with a payload
    record.setFloatWord(32, std::numeric_limits<float>::infinity());
    record.setFloatWord(33, 1e-42f);  // subnormal
    record.setIntWord(64, std::numeric_limits<std::int32_t>::min());
    return record;
}

emulator::Bytes BytesOf(const SensorRecord& record) {
    return emulator::Bytes(record.bytes().begin(), record.bytes().end());
}

emulator::TokenState SourceState(std::uint32_t id) {
    return emulator::TokenState::ready(
        id, *Utf8ToCp1251(kSourceName),
        {{kBoard, {{0x1001, BytesOf(SampleRecord(1))}, {0x2000, BytesOf(SampleRecord(2))}}},
         {kOtherBoard, {{0x2003, BytesOf(SampleRecord(3))}}}});
}

emulator::TokenState FreshState(std::uint32_t id) {
    return emulator::TokenState::ready(id);
}

bool AnyChangingCommand(const std::vector<emulator::JournalEntry>& journal) {
    for (const emulator::JournalEntry& entry : journal) {
        // A command shorter than two bytes has no instruction byte to test and is skipped.
        if (entry.command.size() < 2) continue;
        switch (entry.command[1]) {
            case 0xE0:  // CREATE FILE
            case 0xE4:  // DELETE FILE
            case 0xD6:  // UPDATE BINARY
            case 0x24:  // CHANGE REFERENCE DATA
            case 0xDA:  // PUT DATA
            case 0x7A:  // start of initialisation
                return true;
            default:
                break;
        }
    }
    return false;
}

rig::PluggedToken& CompanionTest::plug(int reader, const emulator::TokenState& state) {
    // Stored in tokens_ so the returned reference outlives this call. Each unique_ptr keeps its
    // token at one address while the vector grows.
    tokens_.push_back(std::make_unique<rig::PluggedToken>(reader, state));
    return *tokens_.back();
}

std::string CompanionTest::file(const std::string& name) {
    // The scratch folder is created on the first request only, so a test that never asks for a
    // file makes none.
    if (!scratch_) scratch_ = std::make_unique<rig::ScratchFolder>("tokenctl");
    return scratch_->file(name);
}

}  // namespace companiontest
