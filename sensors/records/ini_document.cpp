#include "sensors/records/ini_document.h"

// The library's character conversion is only needed for wide-character documents, which are
// not used here; this one is the conversion the installed library was built with.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsCommentOrBlank(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos || line[first] == ';' || line[first] == '#';
}

// The comment and blank lines after the file's last section or key line. The library keeps
// comments only in front of a section or key, and a file made of comments alone as its leading
// comment, so only those after a section or key are carried over separately.
std::string_view TrailingComments(std::string_view text) {
    std::size_t tailStart = text.size();
    std::size_t lineEnd = text.size();
    while (lineEnd > 0) {
        const std::size_t searchFrom = lineEnd - 1;
        const std::size_t previousBreak =
            searchFrom == 0 ? std::string_view::npos : text.rfind('\n', searchFrom - 1);
        const std::size_t lineStart =
            previousBreak == std::string_view::npos ? 0 : previousBreak + 1;
        if (!IsCommentOrBlank(text.substr(lineStart, lineEnd - lineStart))) break;
        tailStart = lineStart;
        lineEnd = lineStart;
    }
    return tailStart == 0 ? std::string_view() : text.substr(tailStart);
}

}  // namespace

struct IniDocument::Parts {
    CSimpleIniA ini{true, false, false};  // UTF-8 text, one value per key, no multi-line values
    bool byteOrderMark = false;
    std::string trailingComments;

    Parts() { ini.SetSpaces(false); }
};

IniDocument::IniDocument() : parts_(std::make_unique<Parts>()) {}
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

std::optional<IniDocument> IniDocument::Parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    IniDocument document;
    Parts& parts = *document.parts_;
    parts.byteOrderMark = text.starts_with(kByteOrderMark);
    if (parts.ini.LoadData(text.data(), text.size()) < 0) return std::nullopt;
    parts.trailingComments = TrailingComments(text);
    return document;
}

bool IniDocument::hasSection(const std::string& section) const {
    return parts_->ini.GetSection(section.c_str()) != nullptr;
}

std::optional<std::string> IniDocument::value(const std::string& section,
                                              const std::string& key) const {
    const char* found = parts_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (found == nullptr) return std::nullopt;
    return std::string(found);
}

void IniDocument::addSection(const std::string& section) {
    if (!hasSection(section)) parts_->ini.SetValue(section.c_str(), nullptr, nullptr);
}

void IniDocument::setValue(const std::string& section, const std::string& key,
                           const std::string& value) {
    parts_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void IniDocument::removeKey(const std::string& section, const std::string& key) {
    parts_->ini.Delete(section.c_str(), key.c_str(), false);
}

std::string IniDocument::text() const {
    std::string text;
    parts_->ini.Save(text, parts_->byteOrderMark);
    if (!parts_->trailingComments.empty()) {
        if (!text.empty() && !text.ends_with('\n')) text += '\n';
        text += parts_->trailingComments;
    }
    return text;
}
