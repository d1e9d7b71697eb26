/*
 * Reads and writes file descriptions as tag-length-value entries inside one kTemplateTag template.
 * parse checks the outer header, then checks the whole chain with wellFormed before findTag and
 * requireTag look up the size, descriptor, file id and rules entries. encode writes the same
 * entries in a fixed 56-byte layout. Multi-byte numbers are stored low byte first.
 */
#include "card/file_info.h"

#include <algorithm>

#include "card/apdu.h"
#include "card/exception.h"

namespace Token {

namespace {

constexpr std::uint8_t kTemplateTag = 0x62;
constexpr std::uint8_t kSizeTag = 0x80;
constexpr std::uint8_t kDescriptorTag = 0x82;
constexpr std::uint8_t kFileIdTag = 0x83;
constexpr std::uint8_t kRulesTag = 0x86;
// Rules as a SELECT answer carries them: mask, seven conditions, seven 4-byte arguments.
constexpr std::uint32_t kRulesMinLength = 36;

struct Entry {
    const std::uint8_t* value;
    std::uint32_t length;
};

// Whether content is exactly a chain of tag-length-value entries: every value ends inside
// it and nothing is left over. Checked before any tag is looked up, so that a broken chain
// is never read as a description with tags missing.
bool wellFormed(const std::uint8_t* content, std::uint32_t size) {
    std::uint32_t pos = 0;
    while (pos < size) {
        if (size - pos < 2) return false;
        const std::uint32_t length = content[pos + 1];
        // Example: the content 80 02 00 10 83 takes pos to 4 after the first entry. That leaves
        // one byte, too short for a tag and a length, so the chain is rejected.
        if (length > size - pos - 2) return false;
        pos += 2 + length;
    }
    return true;
}

// The first entry with this tag among the tag-length-value entries of well-formed content.
bool findTag(const std::uint8_t* content, std::uint32_t size, std::uint8_t tag, Entry& found) {
    // The step reads content[pos + 1] without a bound check, so content must have passed
    // wellFormed first.
    for (std::uint32_t pos = 0; pos < size; pos += 2 + content[pos + 1]) {
        if (content[pos] == tag) {
            found = Entry{content + pos + 2, content[pos + 1]};
            return true;
        }
    }
    return false;
}

Entry requireTag(const std::uint8_t* content, std::uint32_t size, std::uint8_t tag,
                 std::uint32_t minLength) {
    Entry entry{};
    if (!findTag(content, size, tag, entry) || entry.length < minLength) throw BadBuffer();
    return entry;
}

std::uint16_t readU16(const std::uint8_t* p) {
    // Low byte first: the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void writeU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

FileInfo::FileInfo(std::uint16_t fileId, const AccessRules& rules)
    : fileId(fileId), size(0), descriptor{kDirectory, 0}, rules(rules) {}

FileInfo::FileInfo(std::uint16_t fileId, const AccessRules& rules, std::uint16_t size)
    : fileId(fileId), size(size), descriptor{kDataFile, 0}, rules(rules) {}

FileInfo FileInfo::fromSelectAnswer(const SelectFileApdu& command) {
    return parse(command.responseData(), command.responseLength());
}

FileInfo FileInfo::parse(const std::uint8_t* d, std::uint32_t n) {
    // The answer must be exactly the template's two header bytes plus the length its second byte
    // declares. For example, a header declaring 3 bytes needs n = 5.
    if (n < 2 || n > ApduS::kMaxData || d[0] != kTemplateTag || n != d[1] + 2u) {
        throw BadBuffer();
    }
    const std::uint8_t* content = d + 2;
    const std::uint32_t contentSize = d[1];
    if (!wellFormed(content, contentSize)) throw BadBuffer();

    FileInfo info;
    const Entry descriptor = requireTag(content, contentSize, kDescriptorTag, 1);
    info.descriptor[0] = descriptor.value[0];
    // A one-byte descriptor gets 0 as its second byte.
    info.descriptor[1] = descriptor.length >= 2 ? descriptor.value[1] : 0;

    Entry size{};
    // The size entry is optional; without one, size keeps its default of 0.
    if (findTag(content, contentSize, kSizeTag, size)) {
        if (size.length < 2) throw BadBuffer();
        info.size = readU16(size.value);
    }

    info.fileId = readU16(requireTag(content, contentSize, kFileIdTag, 2).value);

    const Entry rules = requireTag(content, contentSize, kRulesTag, kRulesMinLength);
    // Only the low seven bits of the mask byte are kept. Conditions follow from byte 1, and the
    // 4-byte arguments start at byte 8, so rule i's argument sits at 8 + 4i. With seven rules the
    // last argument ends at byte 36, the required minimum.
    info.rules.mask = rules.value[0] & 0x7F;
    for (unsigned i = 0; i < AccessRules::kCount; ++i) {
        info.rules.rules[i].condition = rules.value[1 + i];
        info.rules.rules[i].argument = readU32(rules.value + 8 + std::size_t{4} * i);
    }
    return info;
}

std::array<std::uint8_t, FileInfo::kEncodedSize> FileInfo::encode() const {
    std::array<std::uint8_t, kEncodedSize> out{};
    // The template's length byte is kEncodedSize - 2, counting every byte after the two header
    // bytes. The size, descriptor and file-id entries and the rules tag and length come first, so
    // the rules value starts at byte 16.
    std::uint8_t* p = out.data();
    *p++ = kTemplateTag;
    *p++ = kEncodedSize - 2;
    *p++ = kSizeTag;
    *p++ = 2;
    writeU16(p, size);
    p += 2;
    *p++ = kDescriptorTag;
    *p++ = 2;
    *p++ = descriptor[0];
    *p++ = descriptor[1];
    *p++ = kFileIdTag;
    *p++ = 2;
    writeU16(p, fileId);
    p += 2;
    *p++ = kRulesTag;
    *p++ = AccessRules::kEncodedSize;
    const auto encodedRules = rules.encode();
    std::copy(encodedRules.begin(), encodedRules.end(), p);
    return out;
}

}  // namespace Token
