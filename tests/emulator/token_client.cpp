#include "tests/emulator/token_client.h"

#include <stdexcept>

namespace emulator {

namespace {
void printNode(const Node& node, int depth, std::ostream* out) {
    *out << "\n"
         << std::string(2 * depth, ' ') << std::hex << node.id << std::dec
         << (node.directory ? " DF" : " EF") << " rules " << static_cast<int>(node.rules.mask);
    if (!node.directory) *out << " size " << node.data.size();
    for (const Node& child : node.children) printNode(child, depth + 1, out);
}
}  // namespace

void PrintTo(const TokenState& state, std::ostream* out) {
    *out << "token " << std::hex << state.id << std::dec << ", capacity " << state.capacity;
    for (const auto& [number, pin] : state.pins) {
        *out << ", PIN " << static_cast<int>(number) << " (" << pin.value.size() << " bytes, "
             << static_cast<int>(pin.triesLeft) << " tries)";
    }
    if (state.root) printNode(*state.root, 0, out);
}

}  // namespace emulator

namespace emulator::test {

namespace {

void addLe16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Command with data: header, Lc, data (Lc 0 for 256 bytes).
Bytes withData(Bytes header, const Bytes& data) {
    Bytes out = std::move(header);
    out.push_back(static_cast<std::uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes idBytes(std::uint16_t id) {
    Bytes out;
    addLe16(out, id);
    return out;
}

Bytes rulesField(const Rules& rules) {
    Bytes out{0x86, 0x28};
    const Bytes encoded = rules.encode();
    out.insert(out.end(), encoded.begin(), encoded.end());
    out.insert(out.end(), 4, 0);
    return out;
}

Bytes createFcp(std::uint16_t id, std::uint16_t size, std::uint8_t descriptor, const Rules& rules) {
    Bytes out{0x62, 0x36, 0x80, 0x02};
    addLe16(out, size);
    out.insert(out.end(), {0x82, 0x02, descriptor, 0x00, 0x83, 0x02});
    addLe16(out, id);
    const Bytes r = rulesField(rules);
    out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Value of the first entry with `tag` inside an FCP answer (62 L entries...).
const std::uint8_t* fcpEntry(const Bytes& fcp, std::uint8_t tag, std::size_t length) {
    if (fcp.size() < 2 || fcp[0] != 0x62) return nullptr;
    for (std::size_t pos = 2; pos + 2 <= fcp.size();) {
        const std::size_t n = fcp[pos + 1];
        if (pos + 2 + n > fcp.size()) return nullptr;
        if (fcp[pos] == tag && n >= length) return &fcp[pos + 2];
        pos += 2 + n;
    }
    return nullptr;
}

}  // namespace

Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits.push_back(c);
    }
    if (digits.size() % 2) throw std::invalid_argument("odd hex: " + text);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

Answer TokenClient::send(const Bytes& command) {
    const Bytes raw = token_.transmit(command);
    if (raw.size() < 2) throw std::runtime_error("answer shorter than a status word");
    return {Bytes(raw.begin(), raw.end() - 2),
            static_cast<std::uint16_t>(raw[raw.size() - 2] << 8 | raw.back())};
}

Answer TokenClient::selectRoot() {
    return selectChild(0x3F00);
}
Answer TokenClient::selectChild(std::uint16_t id) {
    return send(withData(hex("00 A4 00 04"), idBytes(id)));
}
Answer TokenClient::selectFirst() {
    return send("00 A4 00 04 00");
}
Answer TokenClient::selectNext(std::uint16_t after) {
    return send(withData(hex("00 A4 00 06"), idBytes(after)));
}
Answer TokenClient::selectDataFile(std::uint16_t id) {
    return send(withData(hex("00 A4 02 04"), idBytes(id)));
}
Answer TokenClient::selectParent() {
    return send("00 A4 03 04 00");
}

Answer TokenClient::selectPath(const Path& path) {
    Bytes data;
    for (std::uint16_t id : path) addLe16(data, id);
    return send(withData(hex("00 A4 08 04"), data));
}

Answer TokenClient::createDirectory(std::uint16_t id, const Rules& rules) {
    return send(withData(hex("00 E0 00 00"), createFcp(id, 0, 0x38, rules)));
}

Answer TokenClient::createDataFile(std::uint16_t id, std::uint16_t size, const Rules& rules) {
    return send(withData(hex("00 E0 00 00"), createFcp(id, size, 0x01, rules)));
}

Answer TokenClient::createPin(std::uint8_t number, std::uint8_t option1, const std::string& value) {
    Bytes tpl{0x80, 0x02};
    addLe16(tpl, static_cast<std::uint16_t>(value.size()));
    tpl.insert(tpl.end(), {0x83, 0x02, 0x01, number, 0x85, 0x03, option1, 0x01, 0xFF});
    tpl.insert(tpl.end(), {0xA5, static_cast<std::uint8_t>(value.size())});
    tpl.insert(tpl.end(), value.begin(), value.end());
    const Bytes r = rulesField(Rules::pinObject());
    tpl.insert(tpl.end(), r.begin(), r.end());
    return send(withData(hex("00 DA 01 62"), tpl));
}

Answer TokenClient::deleteCurrent() {
    return send("00 E4 00 00");
}
Answer TokenClient::deleteChild(std::uint16_t id) {
    return send(withData(hex("00 E4 00 00"), idBytes(id)));
}

Answer TokenClient::readBinary(std::uint16_t offset, std::uint8_t le) {
    return send(Bytes{0x00, 0xB0, static_cast<std::uint8_t>(offset >> 8),
                      static_cast<std::uint8_t>(offset), le});
}

Answer TokenClient::updateBinary(std::uint16_t offset, const Bytes& data) {
    Bytes command{0x00, 0xD6, static_cast<std::uint8_t>(offset >> 8),
                  static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(data.size())};
    command.insert(command.end(), data.begin(), data.end());
    return send(command);
}

Answer TokenClient::verify(std::uint8_t ref, const std::string& pin) {
    return send(withData(Bytes{0x00, 0x20, 0x00, ref}, Bytes(pin.begin(), pin.end())));
}

Answer TokenClient::verifyStatus(std::uint8_t ref) {
    return send(Bytes{0x00, 0x20, 0x00, ref});
}

Answer TokenClient::changePin(std::uint8_t ref, const std::string& pin) {
    return send(withData(Bytes{0x00, 0x24, 0x01, ref}, Bytes(pin.begin(), pin.end())));
}

Answer TokenClient::logout() {
    return send("80 40 00 00");
}
Answer TokenClient::getId() {
    return send("00 CA 01 81 04");
}
Answer TokenClient::getFreeMemory() {
    return send("00 CA 01 8A 04");
}
Answer TokenClient::startInit() {
    return send("80 7A 00 00");
}
Answer TokenClient::endInit() {
    return send("80 7B 00 00");
}

std::vector<std::uint16_t> TokenClient::list() {
    std::vector<std::uint16_t> ids;
    Answer answer = selectFirst();
    while (answer.sw == 0x9000) {
        const int id = fcpId(answer.data);
        if (id < 0) break;
        ids.push_back(static_cast<std::uint16_t>(id));
        if (fcpIsDirectory(answer.data)) selectParent();
        answer = selectNext(static_cast<std::uint16_t>(id));
    }
    return ids;
}

Rules levelRules(int level) {
    static const std::uint8_t masks[] = {0x42, 0x43, 0x43, 0x46};
    return Rules::pinProtected(masks[level - 1], 2);
}

int fcpId(const Bytes& fcp) {
    const std::uint8_t* v = fcpEntry(fcp, 0x83, 2);
    return v ? v[0] | v[1] << 8 : -1;
}

bool fcpIsDirectory(const Bytes& fcp) {
    const std::uint8_t* v = fcpEntry(fcp, 0x82, 1);
    return v && (v[0] & 0x38) != 0;
}

int fcpSize(const Bytes& fcp) {
    const std::uint8_t* v = fcpEntry(fcp, 0x80, 2);
    return v ? v[0] | v[1] << 8 : -1;
}

std::uint32_t le32(const Bytes& data) {
    if (data.size() != 4) throw std::runtime_error("expected 4 bytes");
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

}  // namespace emulator::test
