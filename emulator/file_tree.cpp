#include "emulator/file_tree.h"

namespace emulator {

Node Node::makeDirectory(std::uint16_t id, const Rules& rules) {
    Node node;
    node.id = id;
    node.directory = true;
    node.rules = rules;
    return node;
}

Node Node::makeDataFile(std::uint16_t id, const Rules& rules, Bytes data) {
    Node node;
    node.id = id;
    node.rules = rules;
    node.data = std::move(data);
    return node;
}

Node* Node::child(std::uint16_t childId) {
    for (Node& c : children) {
        if (c.id == childId) return &c;
    }
    return nullptr;
}

const Node* Node::child(std::uint16_t childId) const {
    return const_cast<Node*>(this)->child(childId);
}

std::uint32_t Node::cost() const {
    if (!directory) return kDataFileCost + static_cast<std::uint32_t>(data.size());
    std::uint32_t total = kDirectoryCost;
    for (const Node& c : children) total += c.cost();
    return total;
}

Node* findNode(Node& root, const Path& path) {
    Node* node = &root;
    for (std::uint16_t id : path) {
        if (!node->directory) return nullptr;
        node = node->child(id);
        if (!node) return nullptr;
    }
    return node;
}

const Node* findNode(const Node& root, const Path& path) {
    return findNode(const_cast<Node&>(root), path);
}

}  // namespace emulator
