// Saving and loading a TokenState as JSON. The file holds everything: ID, capacity, the PIN
// objects with their values and retry counters, and the file tree with rules and contents.
// Byte strings (PIN values, rules in their 36-byte form, file contents) are hex text.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "emulator/token_state.h"

namespace emulator {

namespace {

using nlohmann::json;

constexpr char kFormat[] = "zkv-virtual-token";
constexpr int kVersion = 1;

// A problem in the file's content; `where` names the element.
struct BadContent : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::string hex16(std::uint16_t value) {
    return hex({static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const json& member(const json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) throw BadContent(where + ": missing \"" + key + "\"");
    return *it;
}

Bytes hexField(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    const std::string place = where + "." + key;
    if (!value.is_string()) throw BadContent(place + ": expected a hex string");
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() % 2) throw BadContent(place + ": odd number of hex digits");
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) throw BadContent(place + ": not a hex string");
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

std::uint64_t numberField(const json& object, const char* key, const std::string& where,
                          std::uint64_t max) {
    const json& value = member(object, key, where);
    const std::string place = where + "." + key;
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max) {
        throw BadContent(place + ": expected a whole number from 0 to " + std::to_string(max));
    }
    return value.get<std::uint64_t>();
}

std::uint32_t hexNumberField(const json& object, const char* key, const std::string& where,
                             std::size_t bytes) {
    const Bytes raw = hexField(object, key, where);
    if (raw.size() != bytes) {
        throw BadContent(where + "." + key + ": expected " + std::to_string(bytes * 2) +
                         " hex digits");
    }
    std::uint32_t value = 0;
    for (std::uint8_t b : raw) value = value << 8 | b;
    return value;
}

Rules rulesField(const json& object, const std::string& where) {
    const Bytes raw = hexField(object, "rules", where);
    if (raw.size() != Rules::kEncodedSize) {
        throw BadContent(where + ".rules: expected " + std::to_string(Rules::kEncodedSize) +
                         " bytes");
    }
    return Rules::decode(raw.data());
}

json nodeToJson(const Node& node) {
    json out = {{"id", hex16(node.id)},
                {"type", node.directory ? "DF" : "EF"},
                {"rules", hex(node.rules.encode())}};
    if (node.directory) {
        json children = json::array();
        for (const Node& child : node.children) children.push_back(nodeToJson(child));
        out["children"] = std::move(children);
    } else {
        out["data"] = hex(node.data);
    }
    return out;
}

Node nodeFromJson(const json& in, const std::string& where, std::size_t depth) {
    if (!in.is_object()) throw BadContent(where + ": expected an object");
    Node node;
    node.id = static_cast<std::uint16_t>(hexNumberField(in, "id", where, 2));
    node.rules = rulesField(in, where);
    const json& type = member(in, "type", where);
    if (type == "DF") {
        node.directory = true;
        if (depth > kMaxDepth) throw BadContent(where + ": directories nested too deep");
        const json& children = member(in, "children", where);
        if (!children.is_array()) throw BadContent(where + ".children: expected an array");
        for (std::size_t i = 0; i < children.size(); ++i) {
            const std::string place = where + ".children[" + std::to_string(i) + "]";
            Node child = nodeFromJson(children[i], place, depth + 1);
            if (node.child(child.id)) {
                throw BadContent(place + ": duplicate id " + hex16(child.id));
            }
            node.children.push_back(std::move(child));
        }
    } else if (type == "EF") {
        node.data = hexField(in, "data", where);
        if (node.data.size() > 0xFFFF) throw BadContent(where + ".data: file larger than 65535");
    } else {
        throw BadContent(where + ".type: expected \"DF\" or \"EF\"");
    }
    return node;
}

json pinToJson(const PinObject& pin) {
    return {{"number", pin.number},
            {"class", pin.pinClass},
            {"options", hex({pin.options.begin(), pin.options.end()})},
            {"value", hex(pin.value)},
            {"rules", hex(pin.rules.encode())},
            {"maxTries", pin.maxTries},
            {"triesLeft", pin.triesLeft}};
}

PinObject pinFromJson(const json& in, const std::string& where) {
    if (!in.is_object()) throw BadContent(where + ": expected an object");
    PinObject pin;
    pin.number = static_cast<std::uint8_t>(numberField(in, "number", where, 0xFF));
    pin.pinClass = static_cast<std::uint8_t>(numberField(in, "class", where, 0xFF));
    const Bytes options = hexField(in, "options", where);
    if (options.size() != pin.options.size())
        throw BadContent(where + ".options: expected 3 bytes");
    std::copy(options.begin(), options.end(), pin.options.begin());
    pin.value = hexField(in, "value", where);
    if (pin.value.size() > 0xFFFF) throw BadContent(where + ".value: longer than 65535 bytes");
    pin.rules = rulesField(in, where);
    pin.maxTries = static_cast<std::uint8_t>(numberField(in, "maxTries", where, 15));
    if (pin.maxTries == 0) throw BadContent(where + ".maxTries: must be at least 1");
    pin.triesLeft = static_cast<std::uint8_t>(numberField(in, "triesLeft", where, pin.maxTries));
    return pin;
}

TokenState stateFromJson(const json& in) {
    if (!in.is_object()) throw BadContent("top level: expected an object");
    if (member(in, "format", "top level") != kFormat) {
        throw BadContent("not a virtual token state (\"format\" is not \"" + std::string(kFormat) +
                         "\")");
    }
    if (numberField(in, "version", "top level", 0xFFFF) != kVersion) {
        throw BadContent("unsupported version (expected " + std::to_string(kVersion) + ")");
    }
    TokenState state;
    state.id = hexNumberField(in, "id", "top level", 4);
    state.capacity =
        static_cast<std::uint32_t>(numberField(in, "capacity", "top level", 0xFFFFFFFF));
    const json& pins = member(in, "pins", "top level");
    if (!pins.is_array()) throw BadContent("pins: expected an array");
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const std::string where = "pins[" + std::to_string(i) + "]";
        PinObject pin = pinFromJson(pins[i], where);
        if (!state.pins.emplace(pin.number, pin).second) {
            throw BadContent(where + ": duplicate PIN number " + std::to_string(pin.number));
        }
    }
    const json& root = member(in, "root", "top level");
    if (!root.is_null()) {
        state.root = nodeFromJson(root, "root", 0);
        if (state.root->id != kRootId || !state.root->directory) {
            throw BadContent("root: must be directory 3F00");
        }
    }
    return state;
}

}  // namespace

TokenState TokenState::load(const std::string& file) {
    const std::string prefix = "state file '" + file + "': ";
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(prefix + "cannot open: " + std::strerror(errno));
    json parsed = json::parse(in, nullptr, false);
    if (parsed.is_discarded()) throw std::runtime_error(prefix + "not valid JSON");
    try {
        return stateFromJson(parsed);
    } catch (const BadContent& e) {
        throw std::runtime_error(prefix + e.what());
    }
}

void TokenState::save(const std::string& file) const {
    json out = {
        {"format", kFormat},
        {"version", kVersion},
        {"id", hex({static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                    static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)})},
        {"capacity", capacity},
        {"pins", json::array()},
        {"root", root ? nodeToJson(*root) : json(nullptr)}};
    for (const auto& [number, pin] : pins) out["pins"].push_back(pinToJson(pin));
    const std::string text = out.dump(1) + "\n";

    const std::string prefix = "state file '" + file + "': ";
    std::string temp = file + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw std::runtime_error(prefix + "cannot create temporary file: " + std::strerror(errno));
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = ok ? errno : savedErrno;
        ::unlink(temp.c_str());
        throw std::runtime_error(prefix + "cannot write: " + std::strerror(error));
    }
}

}  // namespace emulator
