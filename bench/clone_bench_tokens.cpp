/*
 * Builds the emulated tokens of the clone benchmark. The source is a formatted, named token with
 * boards 1 to kBenchBoards, each holding a record for every valid sensor id, and its words are
 * computed from the board, sensor and word number so that records differ. Each destination is an
 * empty formatted token whose id is offset by its index.
 */
#include "bench/clone_bench_tokens.h"

#include <map>

#include "sensors/records/sensor_ids.h"
#include "sensors/records/sensor_words.h"
#include "store/text_codec.h"

namespace {

emulator::Bytes recordBytes(int board, SensorId sensor) {
    SensorRecord record;
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        if (KindOfWord(word) == WordKind::Float) {
            // For example, board 2, float word 3 holds 2003 / 7.
            record.setFloatWord(word, static_cast<float>(board * 1000 + word) / 7.0f);
        } else {
            // Integer words mix in the sensor id as well as the board and word, so the same word
            // differs between sensors.
            record.setIntWord(word, board * 100000 + sensor * 10 + word);
        }
    }
    return emulator::Bytes(record.bytes().begin(), record.bytes().end());
}

}  // namespace

emulator::TokenState CloneSourceState() {
    std::map<std::uint16_t, std::map<std::uint16_t, emulator::Bytes>> boards;
    for (int board = 1; board <= kBenchBoards; ++board) {
        for (SensorId sensor : ValidSensorIds()) {
            boards[static_cast<std::uint16_t>(board)][sensor] = recordBytes(board, sensor);
        }
    }
    // The dereference relies on the name converting to CP1251.
    return emulator::TokenState::ready(0x5A4C0000, *Utf8ToCp1251("Эталон"), boards);
}

emulator::TokenState CloneDestinationState(int index) {
    // Index 0 gives 0x5A4C0001, so every destination id differs from the source's 0x5A4C0000.
    return emulator::TokenState::ready(0x5A4C0001 + static_cast<std::uint32_t>(index));
}
