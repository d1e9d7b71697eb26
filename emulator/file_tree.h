#pragma once

// The token's file system: a tree of directories (DF) and transparent data files (EF), each
// directory's children kept in creation order.

#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/access_rules.h"
#include "emulator/types.h"

namespace emulator {

inline constexpr std::uint16_t kRootId = 0x3F00;
inline constexpr std::size_t kMaxDepth = 16;  // directory levels below the root

// Memory each object costs on the token, on top of its contents.
inline constexpr std::uint32_t kDirectoryCost = 64;
inline constexpr std::uint32_t kDataFileCost = 32;
inline constexpr std::uint32_t kPinObjectCost = 32;

struct Node {
    std::uint16_t id = 0;
    bool directory = false;
    Rules rules;
    Bytes data;                  // contents of a data file; its size is data.size()
    std::vector<Node> children;  // entries of a directory, in creation order

    static Node makeDirectory(std::uint16_t id, const Rules& rules);
    static Node makeDataFile(std::uint16_t id, const Rules& rules, Bytes data);

    Node* child(std::uint16_t childId);
    const Node* child(std::uint16_t childId) const;
    // Memory this node and everything below it cost.
    std::uint32_t cost() const;

    bool operator==(const Node&) const = default;
};

// The node at `path` below `root`, or null.
Node* findNode(Node& root, const Path& path);
const Node* findNode(const Node& root, const Path& path);

}  // namespace emulator
