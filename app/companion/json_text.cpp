/*
 * Renders a JSON document as indented text by having write walk the tree recursively and append to
 * one string. An object, or an array of at most 8 items, stays on one line when none of its items
 * is itself an object or array. JsonText adds the final line break.
 */
#include "app/companion/json_text.h"

#include <algorithm>

namespace {

std::string plain(const Json& value) {
    // Indent -1 gives compact text; the replace handler swaps bytes that are not valid UTF-8
    // instead of throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool holdsOnlyPlainValues(const Json& value) {
    return std::none_of(value.begin(), value.end(),
                        [](const Json& item) { return item.is_structured(); });
}

void write(const Json& value, int depth, std::string& text) {
    if (!value.is_structured() || value.empty()) {
        text += plain(value);
        return;
    }
    const bool object = value.is_object();
    const char* open = object ? "{" : "[";
    const char* close = object ? "}" : "]";
    // For example, [1, 2, 3] stays on one line, while nine plain numbers go one per line.
    const bool oneLine = holdsOnlyPlainValues(value) && (object || value.size() <= 8);
    const std::string inner =
        oneLine ? "" : "\n" + std::string(static_cast<std::size_t>(depth + 1) * 2, ' ');
    text += open;
    bool first = true;
    for (auto item = value.begin(); item != value.end(); ++item) {
        text += first ? inner : "," + (oneLine ? std::string(" ") : inner);
        first = false;
        if (object) text += plain(Json(item.key())) + ": ";
        write(*item, depth + 1, text);
    }
    text += oneLine ? close : "\n" + std::string(static_cast<std::size_t>(depth) * 2, ' ') + close;
}

}  // namespace

std::string JsonText(const Json& document) {
    std::string text;
    write(document, 0, text);
    return text + "\n";
}
