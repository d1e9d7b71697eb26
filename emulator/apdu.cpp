/*
 * Turns raw command bytes into an Apdu and builds answers. Status words are appended high byte
 * first, while the helpers for numbers inside data write low byte first.
 */
#include "emulator/apdu.h"

namespace emulator {

std::optional<Apdu> parseApdu(const Bytes& raw) {
    if (raw.size() < 4) return std::nullopt;
    Apdu apdu;
    apdu.cla = raw[0];
    apdu.ins = raw[1];
    apdu.p1 = raw[2];
    apdu.p2 = raw[3];
    if (raw.size() == 4) return apdu;
    if (raw.size() == 5) {
        // A single byte after the header is Le, with 0 meaning 256.
        apdu.le = raw[4] == 0 ? 256 : raw[4];
        return apdu;
    }
    const std::size_t lc = raw[4] == 0 ? 256 : raw[4];
    // The size must be exactly 5 + Lc (no Le) or 6 + Lc (with a trailing Le). For example, 00 D6
    // 00 00 03 AA BB CC is 8 = 5 + 3 bytes.
    if (raw.size() != 5 + lc && raw.size() != 6 + lc) return std::nullopt;
    apdu.hasData = true;
    apdu.data.assign(raw.begin() + 5, raw.begin() + 5 + static_cast<std::ptrdiff_t>(lc));
    if (raw.size() == 6 + lc) apdu.le = raw.back() == 0 ? 256 : raw.back();
    return apdu;
}

Bytes statusOnly(std::uint16_t status) {
    return withStatus({}, status);
}

Bytes withStatus(Bytes data, std::uint16_t status) {
    // Status goes high byte first, so 0x6A82 becomes 6A 82.
    data.push_back(static_cast<std::uint8_t>(status >> 8));
    data.push_back(static_cast<std::uint8_t>(status));
    return data;
}

std::uint16_t readLe16(const std::uint8_t* bytes) {
    // The bytes 00 10 give 0x1000.
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void appendLe16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLe32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace emulator
