// Feeds arbitrary byte sequences to a virtual token as a series of commands.
//
// Input: records of one length byte L and L bytes (L = 0xFF: 255 plus the next byte, so
// commands up to 510 bytes can be formed); a record of length 0 power-cycles the token. The
// token starts formatted with a board and a sensor. Every answer must end in a status word and
// never exceed 256 data bytes, and free memory never exceeds the capacity.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "emulator/virtual_token.h"

namespace {

emulator::TokenState startState() {
    return emulator::TokenState::ready(
        0x01020304, "fuzz", {{5, {{0x1001, emulator::Bytes(emulator::kSensorRecordSize, 0x11)}}}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const emulator::TokenState start = startState();
    emulator::VirtualToken token(start);
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t length = data[pos++];
        if (length == 0xFF && pos < size) length += data[pos++];
        if (length > size - pos) length = size - pos;
        if (length == 0) {
            token.powerOff();
            token.powerOn();
            continue;
        }
        const emulator::Bytes command(data + pos, data + pos + length);
        pos += length;
        const emulator::Bytes answer = token.transmit(command);
        if (answer.size() < 2 || answer.size() > 258) std::abort();
    }
    const emulator::TokenState state = token.state();
    if (state.freeMemory() > state.capacity) std::abort();
    return 0;
}
