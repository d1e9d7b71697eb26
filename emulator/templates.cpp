/*
 * Converts between the tag-length-value byte templates the token exchanges and file and PIN-object
 * records. buildFcp writes a fixed sequence of entries for a node. parseFcp and parsePinTemplate
 * first split the raw bytes into a tag-keyed map with splitEntries. They then fetch each required
 * entry through entry, which also enforces a minimum length, and reject the input when any
 * required entry is absent or too short. Numbers inside entries are 16-bit values read and written
 * with the Le16 helpers.
 */
#include "emulator/templates.h"

#include <map>

#include "emulator/apdu.h"

namespace emulator {

namespace {

constexpr std::uint8_t kFcpTag = 0x62;
constexpr std::uint8_t kSizeTag = 0x80;
constexpr std::uint8_t kDescriptorTag = 0x82;
constexpr std::uint8_t kIdTag = 0x83;
constexpr std::uint8_t kOptionsTag = 0x85;
constexpr std::uint8_t kRulesTag = 0x86;
constexpr std::uint8_t kValueTag = 0xA5;
constexpr std::size_t kRulesFieldSize = 40;  // the encoded rules and 4 zero bytes

using Entries = std::map<std::uint8_t, Bytes>;

// Splits tag-length-value entries that must use up exactly [begin, end). The first entry with a
// tag wins.
std::optional<Entries> splitEntries(Bytes::const_iterator begin, Bytes::const_iterator end) {
    Entries entries;
    while (begin != end) {
        // Each length is a single byte, so one entry carries at most 255 value bytes. A header cut
        // short, or a length running past end, rejects the whole input rather than keeping the
        // entries read so far.
        if (end - begin < 2) return std::nullopt;
        const std::uint8_t tag = begin[0];
        const std::size_t length = begin[1];
        begin += 2;
        if (static_cast<std::size_t>(end - begin) < length) return std::nullopt;
        // emplace leaves an existing key untouched, which is what makes the first of two duplicate
        // tags win.
        entries.emplace(tag, Bytes(begin, begin + static_cast<std::ptrdiff_t>(length)));
        begin += static_cast<std::ptrdiff_t>(length);
    }
    return entries;
}

// Returns a pointer into entries, valid only while that map lives. Longer values also pass, and
// callers read only their leading bytes.
const Bytes* entry(const Entries& entries, std::uint8_t tag, std::size_t minLength) {
    auto it = entries.find(tag);
    if (it == entries.end() || it->second.size() < minLength) return nullptr;
    return &it->second;
}

void appendRules(Bytes& out, const Rules& rules) {
    out.push_back(kRulesTag);
    out.push_back(kRulesFieldSize);
    const Bytes encoded = rules.encode();
    out.insert(out.end(), encoded.begin(), encoded.end());
    // Pads the encoded rules with zeros up to the fixed field size, so the length byte pushed
    // above matches the bytes that follow.
    out.insert(out.end(), kRulesFieldSize - encoded.size(), 0);
}

}  // namespace

Bytes buildFcp(const Node& node) {
    Bytes body;
    body.push_back(kSizeTag);
    body.push_back(2);
    // Directories report size 0 whatever their data holds.
    appendLe16(body, node.directory ? 0 : static_cast<std::uint16_t>(node.data.size()));
    body.push_back(kDescriptorTag);
    body.push_back(2);
    body.push_back(node.directory ? kDirectoryDescriptor : kDataFileDescriptor);
    body.push_back(0);
    body.push_back(kIdTag);
    body.push_back(2);
    appendLe16(body, node.id);
    appendRules(body, node.rules);
    // The outer header is prepended last because only then is the body size known: 4 + 4 + 4 + 2 +
    // 40 = 54 bytes, giving length byte 0x36.
    body.insert(body.begin(), {kFcpTag, static_cast<std::uint8_t>(body.size())});
    return body;
}

std::optional<FileDescription> parseFcp(const Bytes& data) {
    // The outer length must cover exactly the rest of the input: 62 36 needs 54 more bytes, so
    // trailing or missing bytes fail here.
    if (data.size() < 2 || data[0] != kFcpTag || data[1] + 2u != data.size()) return std::nullopt;
    const auto entries = splitEntries(data.begin() + 2, data.end());
    if (!entries) return std::nullopt;
    const Bytes* descriptor = entry(*entries, kDescriptorTag, 1);
    const Bytes* id = entry(*entries, kIdTag, 2);
    const Bytes* rules = entry(*entries, kRulesTag, Rules::kEncodedSize);
    if (!descriptor || !id || !rules) return std::nullopt;
    auto size = entries->find(kSizeTag);
    // Unlike the required tags, a size entry that is present must be exactly two bytes, not merely
    // at least two.
    if (size != entries->end() && size->second.size() != 2) return std::nullopt;

    FileDescription out;
    // Only the descriptor's first byte is checked. Any value other than the two known descriptors
    // rejects the template.
    if ((*descriptor)[0] == kDirectoryDescriptor) {
        out.directory = true;
    } else if ((*descriptor)[0] != kDataFileDescriptor) {
        return std::nullopt;
    }
    out.id = readLe16(id->data());
    // The size is taken from the entry even for a directory.
    out.size = size == entries->end() ? 0 : readLe16(size->second.data());
    out.rules = Rules::decode(rules->data());
    return out;
}

std::optional<PinTemplate> parsePinTemplate(const Bytes& data) {
    const auto entries = splitEntries(data.begin(), data.end());
    if (!entries) return std::nullopt;
    const Bytes* length = entry(*entries, kSizeTag, 2);
    const Bytes* id = entry(*entries, kIdTag, 2);
    const Bytes* options = entry(*entries, kOptionsTag, 3);
    const Bytes* rules = entry(*entries, kRulesTag, Rules::kEncodedSize);
    if (!length || !id || !options || !rules) return std::nullopt;

    PinTemplate out;
    // Entry 83 holds the class in its first byte and the number in its second, so 83 02 01 02
    // gives class 1, number 2.
    out.pinClass = (*id)[0];
    out.number = (*id)[1];
    if (out.number == 0) return std::nullopt;
    std::copy(options->begin(), options->begin() + 3, out.options.begin());
    auto value = entries->find(kValueTag);
    if (value != entries->end()) out.value = value->second;
    // A missing A5 leaves value empty, so the declared length must then be 0. A length entry of 80
    // 02 08 00 requires an A5 entry of exactly 8 bytes.
    if (readLe16(length->data()) != out.value.size()) return std::nullopt;
    out.rules = Rules::decode(rules->data());
    return out;
}

}  // namespace emulator
