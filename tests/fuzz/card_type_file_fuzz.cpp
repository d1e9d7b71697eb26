// Arbitrary text read as the card-type file. Every entry read must be a usable pattern (an ATR
// of 1 to 33 bytes, a mask as long, a name that is one word without '/' and not hex digits
// only) that matches its own ATR, and the entries written back as lines must read as the same
// entries.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "card/card_type_file.h"
#include "card/diagnostics.h"
#include "tests/support/byte_text.h"

namespace {

// One file in a private folder, removed when the fuzzer ends.
std::string scratchFile() {
    // Never destroyed, so that it is still there when the files are removed at exit.
    static const std::string* const folder = [] {
        auto* path = new std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        *path += "/zkv-card-types-fuzz-XXXXXX";
        if (::mkdtemp(path->data()) == nullptr) std::abort();
        std::atexit([] {
            std::remove((*folder + "/card-types.conf").c_str());
            ::rmdir(folder->c_str());
        });
        return path;
    }();
    return *folder + "/card-types.conf";
}

void writeFile(const std::string& text) {
    std::FILE* file = std::fopen(scratchFile().c_str(), "we");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::abort();
    }
    std::fclose(file);
}

bool hexDigitsOnly(const std::string& text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

void checkEntry(const Token::CardType& type) {
    if (type.name.empty() || hexDigitsOnly(type.name) ||
        type.name.find_first_of(" \t\r\n#/") != std::string::npos || type.atrs.size() != 1) {
        std::abort();
    }
    const Token::AtrPattern& pattern = type.atrs.front();
    if (pattern.atr.empty() || pattern.atr.size() > 33 ||
        pattern.mask.size() != pattern.atr.size() ||
        !pattern.matches(pattern.atr.data(), pattern.atr.size())) {
        std::abort();
    }
}

bool sameEntries(const std::vector<Token::CardType>& a, const std::vector<Token::CardType>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].atrs.front().atr != b[i].atrs.front().atr ||
            a[i].atrs.front().mask != b[i].atrs.front().mask) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Token::setDiagnosticStreams(nullptr, nullptr);
    writeFile(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<Token::CardType> types = Token::readCardTypeFile(scratchFile());
    std::string lines;
    for (const Token::CardType& type : types) {
        checkEntry(type);
        const Token::AtrPattern& pattern = type.atrs.front();
        lines +=
            rig::hexText(pattern.atr) + " / " + rig::hexText(pattern.mask) + " " + type.name + "\n";
    }
    writeFile(lines);
    if (!sameEntries(Token::readCardTypeFile(scratchFile()), types)) std::abort();
    return 0;
}
