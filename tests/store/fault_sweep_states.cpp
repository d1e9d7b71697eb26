/*
 * Decides which token states a cut-off operation may leave behind, by comparing a state after a
 * run with the state before it or with reference states. isPartlyWritten checks a file's content
 * against a run that wrote it in pieces, without builds a reference state with one subtree
 * removed, and sameFilesAndPins compares file trees and PIN values while ignoring any other PIN
 * field. formatStage sorts a state after a format into one of five named stages, tried in a fixed
 * order, using the private helpers isPartOf and onlyFactoryPins for its half-built test.
 */
#include "tests/store/fault_sweep_states.h"

#include <algorithm>
#include <optional>

namespace sweep {

namespace {

using emulator::Bytes;
using emulator::Node;
using emulator::TokenState;

// part is whole built in creation order and stopped somewhere: the same node, and its
// children the first ones of whole's, each again built only in part.
bool isPartOf(const Node& part, const Node& whole) {
    // Every field must match exactly except children, which may be a prefix of whole's. Because
    // data is compared whole, a data file counts only once its content is complete.
    if (part.id != whole.id || part.directory != whole.directory || !(part.rules == whole.rules) ||
        part.data != whole.data || part.children.size() > whole.children.size()) {
        return false;
    }
    // Example: whole has children A, B, C. A part holding A, itself only partly built, passes. A
    // part holding only B fails, because B is compared with A.
    for (std::size_t i = 0; i < part.children.size(); ++i) {
        if (!isPartOf(part.children[i], whole.children[i])) return false;
    }
    return true;
}

// An absent PIN gives nullopt, which compares unequal to any stored value.
std::optional<Bytes> pinValue(const TokenState& state, std::uint8_t number) {
    const auto it = state.pins.find(number);
    if (it == state.pins.end()) return std::nullopt;
    return it->second.value;
}

// Copies the characters without the terminating zero, so the result compares equal to a stored PIN
// value of the same text.
Bytes bytesOf(const char* text) {
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// Only the PIN objects the format creates, each with its factory value.
bool onlyFactoryPins(const TokenState& state) {
    // Any other PIN number, or a known number with a changed value, fails the check; a state with
    // no PINs at all passes.
    for (const auto& [number, pin] : state.pins) {
        if (number == emulator::kUserPin && pin.value == bytesOf(emulator::kFactoryUserPin)) {
            continue;
        }
        if (number == emulator::kAdminPin && pin.value == bytesOf(emulator::kFactoryAdminPin)) {
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// Sizes must match first. Example: written is 6 bytes and the boundaries are {0, 4}. Content w0 w1
// w2 w3 0 0 passes at m = 4, and all-zero content passes at m = 0. A boundary beyond the size is
// skipped, and empty boundaries always give false.
bool isPartlyWritten(const Bytes& content, const Bytes& written,
                     const std::vector<std::size_t>& boundaries) {
    if (content.size() != written.size()) return false;
    return std::any_of(boundaries.begin(), boundaries.end(), [&](std::size_t m) {
        return m <= written.size() &&
               std::equal(written.begin(), written.begin() + static_cast<long>(m),
                          content.begin()) &&
               std::all_of(content.begin() + static_cast<long>(m), content.end(),
                           [](std::uint8_t b) { return b == 0; });
    });
}

// Works on its own copy of the state. A state with no root, an empty path or a missing parent
// comes back unchanged. Every child carrying the last id is removed, not only the first.
TokenState without(TokenState state, const emulator::Path& path) {
    if (!state.root || path.empty()) return state;
    Node* parent = emulator::findNode(*state.root, emulator::Path(path.begin(), path.end() - 1));
    if (parent == nullptr) return state;
    auto& children = parent->children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const Node& node) { return node.id == path.back(); }),
                   children.end());
    return state;
}

// Equal PIN counts plus a matching value for each of a's PIN numbers mean both states hold the
// same PIN numbers.
bool sameFilesAndPins(const TokenState& a, const TokenState& b) {
    if (a.root != b.root || a.pins.size() != b.pins.size()) return false;
    for (const auto& [number, pin] : a.pins) {
        if (pinValue(b, number) != pin.value) return false;
    }
    return true;
}

// The checks run from least to most changed. A state equal to before is always "untouched", even
// if it also matches a later stage.
std::string formatStage(const TokenState& before, const TokenState& after) {
    if (sameFilesAndPins(before, after)) return "untouched";
    if (sameFilesAndPins(TokenState::ready(after.id), after)) return "ready";
    const TokenState factory = TokenState::factory(after.id);
    // Requires the factory file tree, exactly two PINs and the factory user PIN; the admin PIN may
    // still hold its factory value or already hold the program's value.
    if (after.root == factory.root && after.pins.size() == 2 &&
        pinValue(after, emulator::kUserPin) == bytesOf(emulator::kFactoryUserPin)) {
        const auto admin = pinValue(after, emulator::kAdminPin);
        if (admin == bytesOf(emulator::kFactoryAdminPin) ||
            admin == bytesOf(emulator::kProgramAdminPin)) {
            return "formatted, factory PINs";
        }
    }
    // A wiped token with no root and no PINs counts as half-built, because onlyFactoryPins accepts
    // an empty PIN set.
    if ((!after.root || isPartOf(*after.root, *factory.root)) && onlyFactoryPins(after)) {
        return "half-built";
    }
    return "unrecognised";
}

}  // namespace sweep
