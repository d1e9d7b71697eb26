#include "card/card_type_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "card/diagnostics.h"

namespace Token {

namespace {

// The longest ATR ISO 7816-3 allows.
constexpr std::size_t kMaxAtrBytes = 33;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isHexWord(std::string_view text) {
    for (char c : text) {
        if (!isHexDigit(c)) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Hex bytes with blanks allowed anywhere between digits; nothing for an empty text, an odd
// number of digits or any other character.
std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (isBlank(c)) continue;
        if (!isHexDigit(c)) return std::nullopt;
        digits.push_back(c);
    }
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(hexValue(digits[i]) << 4 | hexValue(digits[i + 1])));
    }
    return bytes;
}

struct ParsedLine {
    std::optional<CardType> type;   // nothing on a blank or comment line
    const char* problem = nullptr;  // set when the line is malformed
};

ParsedLine parseLine(std::string_view line) {
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) return {};

    // The name is the last word: blanks are the same characters as between the hex digits.
    const std::size_t nameStart = line.find_last_of(" \t\r\n");
    if (nameStart == std::string_view::npos) return {{}, "no card-type name after the ATR"};
    const std::string_view name = line.substr(nameStart + 1);
    // Hex digits, also an odd number of them, end an ATR whose last digit is missing; a word
    // with the mask's slash ends a mask written without a blank after the slash.
    if (isHexWord(name) || name.find('/') != std::string_view::npos) {
        return {{}, "no card-type name after the ATR"};
    }

    const std::string_view pattern = line.substr(0, nameStart);
    const std::size_t slash = pattern.find('/');
    const auto atr = hexBytes(pattern.substr(0, slash));
    if (!atr) return {{}, "the ATR is not hex bytes"};
    if (atr->size() > kMaxAtrBytes) return {{}, "the ATR is longer than 33 bytes"};

    std::vector<std::uint8_t> mask(atr->size(), 0xFF);
    if (slash != std::string_view::npos) {
        const auto given = hexBytes(pattern.substr(slash + 1));
        if (!given) return {{}, "the mask is not hex bytes"};
        if (given->size() != atr->size()) return {{}, "the mask and the ATR differ in length"};
        mask = *given;
    }
    return {CardType{std::string(name), {AtrPattern{*atr, mask}}}, nullptr};
}

void reportProblem(const std::string& path, const std::string& where, const char* problem) {
    writeErrorLine(path + where + ": " + problem);
}

}  // namespace

std::vector<CardType> readCardTypeFile(const std::string& path) {
    std::vector<CardType> types;
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "re"),
                                                            &std::fclose);
    if (!file) {
        if (errno != ENOENT && errno != ENOTDIR) reportProblem(path, "", "cannot be read");
        return types;
    }

    char* text = nullptr;
    std::size_t capacity = 0;
    unsigned long lineNumber = 0;
    for (ssize_t length; (length = ::getline(&text, &capacity, file.get())) >= 0;) {
        ++lineNumber;
        ParsedLine parsed = parseLine(std::string_view(text, static_cast<std::size_t>(length)));
        if (parsed.problem != nullptr) {
            reportProblem(path, ":" + std::to_string(lineNumber), parsed.problem);
        } else if (parsed.type) {
            types.push_back(std::move(*parsed.type));
        }
    }
    std::free(text);
    if (std::ferror(file.get())) reportProblem(path, "", "cannot be read");
    return types;
}

}  // namespace Token
