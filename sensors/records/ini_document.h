#pragma once

// The text of an INI file held in memory: sections in square brackets, "key=value" lines and
// comments. Section and key names are compared without regard to case. Changing values keeps
// every other section, key and comment, including comment lines at the end of the file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class IniDocument {
  public:
    // An empty document.
    IniDocument();
    ~IniDocument();
    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;

    // std::nullopt for text that is no INI text (it holds a zero byte).
    static std::optional<IniDocument> Parse(std::string_view text);

    bool hasSection(const std::string& section) const;
    // The key's value with the blanks around it removed; std::nullopt when the key is missing.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;

    // Adds the section, empty, unless it exists.
    void addSection(const std::string& section);
    // Adds the key at the end of its section (adding the section too) or replaces its value.
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    // Removes the key when present; its section stays, even when empty.
    void removeKey(const std::string& section, const std::string& key);

    // The document as file text, lines ending in "\n".
    std::string text() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
