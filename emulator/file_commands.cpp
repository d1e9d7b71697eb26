// SELECT, CREATE FILE, DELETE FILE, READ BINARY and UPDATE BINARY.
//
// The current directory is kept as a path from the root; the current file, when there is one,
// is a data file in that directory. Selecting a directory makes it current and clears the
// current file; selecting a data file makes it current and its directory stays current. A
// failed SELECT leaves the selection as it was.

#include <algorithm>

#include "emulator/command_processor.h"
#include "emulator/templates.h"

namespace emulator {

Bytes CommandProcessor::select(const Apdu& apdu) {
    if (!state_.root) return statusOnly(sw::kFileNotFound);
    const bool oneId = apdu.hasData && apdu.data.size() == 2;
    switch (apdu.p1p2()) {
        case 0x0004:
            if (!apdu.hasData) return selectFirst();
            if (!oneId) return statusOnly(sw::kWrongLength);
            if (readLe16(apdu.data.data()) == kRootId) return enter({}, *state_.root);
            return selectChild(readLe16(apdu.data.data()), false);
        case 0x0006:
            if (!oneId) return statusOnly(sw::kWrongLength);
            return selectNext(readLe16(apdu.data.data()));
        case 0x0204:
            if (!oneId) return statusOnly(sw::kWrongLength);
            return selectChild(readLe16(apdu.data.data()), true);
        case 0x0304:
            if (apdu.hasData) return statusOnly(sw::kWrongLength);
            return selectParent();
        case 0x0804:
            if (!apdu.hasData || apdu.data.size() % 2) return statusOnly(sw::kWrongLength);
            return selectPath(apdu.data);
        default:
            return statusOnly(sw::kWrongP1P2);
    }
}

Bytes CommandProcessor::selectFirst() {
    const Node* dir = currentDirectory();
    if (!dir) return statusOnly(sw::kNoCurrentFile);
    if (dir->children.empty()) return statusOnly(sw::kFileNotFound);
    Path path = *session_.currentDirectory;
    path.push_back(dir->children.front().id);
    return enter(std::move(path), dir->children.front());
}

Bytes CommandProcessor::selectNext(std::uint16_t after) {
    const Node* dir = currentDirectory();
    if (!dir) return statusOnly(sw::kNoCurrentFile);
    const auto& children = dir->children;
    auto it = std::find_if(children.begin(), children.end(),
                           [after](const Node& n) { return n.id == after; });
    if (it == children.end() || std::next(it) == children.end()) {
        return statusOnly(sw::kFileNotFound);
    }
    Path path = *session_.currentDirectory;
    path.push_back(std::next(it)->id);
    return enter(std::move(path), *std::next(it));
}

Bytes CommandProcessor::selectChild(std::uint16_t id, bool dataFileOnly) {
    const Node* dir = currentDirectory();
    if (!dir) return statusOnly(sw::kNoCurrentFile);
    const Node* child = dir->child(id);
    if (!child || (dataFileOnly && child->directory)) return statusOnly(sw::kFileNotFound);
    Path path = *session_.currentDirectory;
    path.push_back(id);
    return enter(std::move(path), *child);
}

Bytes CommandProcessor::selectParent() {
    if (!currentDirectory()) return statusOnly(sw::kNoCurrentFile);
    if (session_.currentDirectory->empty()) return statusOnly(sw::kFileNotFound);
    Path parent = *session_.currentDirectory;
    parent.pop_back();
    return enter(parent, *findNode(*state_.root, parent));
}

Bytes CommandProcessor::selectPath(const Bytes& data) {
    Path path;
    for (std::size_t i = 0; i < data.size(); i += 2) path.push_back(readLe16(&data[i]));
    const Node* node = findNode(*state_.root, path);
    if (!node) return statusOnly(sw::kFileNotFound);
    return enter(std::move(path), *node);
}

Bytes CommandProcessor::enter(Path path, const Node& node) {
    if (node.directory) {
        session_.currentDirectory = std::move(path);
        session_.currentFile.reset();
    } else {
        session_.currentFile = path.back();
        path.pop_back();
        session_.currentDirectory = std::move(path);
    }
    return withStatus(buildFcp(node), sw::kOk);
}

Bytes CommandProcessor::createFile(const Apdu& apdu) {
    if (apdu.p1p2() != 0) return statusOnly(sw::kWrongP1P2);
    if (!apdu.hasData) return statusOnly(sw::kWrongLength);
    const std::optional<FileDescription> description = parseFcp(apdu.data);
    if (!description) return statusOnly(sw::kWrongData);
    if (!state_.root) {
        if (!description->directory || description->id != kRootId) {
            return statusOnly(sw::kNoCurrentFile);
        }
        return createRoot(description->rules);
    }
    Node* dir = currentDirectory();
    if (!dir) return statusOnly(sw::kNoCurrentFile);
    if (!allowed(dir->rules, rule::kCreateFile)) return statusOnly(sw::kSecurityNotSatisfied);
    if (description->id == kRootId || dir->child(description->id)) {
        return statusOnly(sw::kFileExists);
    }
    Node node = description->directory ? Node::makeDirectory(description->id, description->rules)
                                       : Node::makeDataFile(description->id, description->rules,
                                                            Bytes(description->size, 0));
    if (node.directory && session_.currentDirectory->size() >= kMaxDepth) {
        return statusOnly(sw::kNotEnoughMemory);
    }
    if (!fits(node.cost())) return statusOnly(sw::kNotEnoughMemory);
    dir->children.push_back(std::move(node));
    changed_ = true;
    if (description->directory) {
        session_.currentDirectory->push_back(description->id);
        session_.currentFile.reset();
    } else {
        session_.currentFile = description->id;
    }
    return statusOnly(sw::kOk);
}

// The root can only be created while the token is being initialised and has no file system.
Bytes CommandProcessor::createRoot(const Rules& rules) {
    if (!session_.initMode) return statusOnly(sw::kSecurityNotSatisfied);
    if (!fits(kDirectoryCost)) return statusOnly(sw::kNotEnoughMemory);
    state_.root = Node::makeDirectory(kRootId, rules);
    session_.currentDirectory = Path{};
    session_.currentFile.reset();
    changed_ = true;
    return statusOnly(sw::kOk);
}

Bytes CommandProcessor::deleteFile(const Apdu& apdu) {
    if (apdu.p1p2() != 0) return statusOnly(sw::kWrongP1P2);
    Node* dir = currentDirectory();
    if (!dir) return statusOnly(sw::kNoCurrentFile);
    if (apdu.hasData) {
        if (apdu.data.size() != 2) return statusOnly(sw::kWrongLength);
        const Node* target = dir->child(readLe16(apdu.data.data()));
        if (!target) return statusOnly(sw::kFileNotFound);
        return removeChild(*dir, *target);
    }
    if (const Node* file = currentFile()) return removeChild(*dir, *file);
    // No current data file: the current directory itself goes, and its parent becomes current.
    if (session_.currentDirectory->empty()) return statusOnly(sw::kConditionsNotSatisfied);
    Path parentPath = *session_.currentDirectory;
    parentPath.pop_back();
    Node* parent = findNode(*state_.root, parentPath);
    const Bytes answer = removeChild(*parent, *dir);
    if (changed_) session_.currentDirectory = std::move(parentPath);
    return answer;
}

Bytes CommandProcessor::removeChild(Node& parent, const Node& target) {
    if (!allowed(target.rules, rule::kDelete)) return statusOnly(sw::kSecurityNotSatisfied);
    if (target.directory && !target.children.empty()) {
        return statusOnly(sw::kConditionsNotSatisfied);
    }
    if (!target.directory && session_.currentFile == target.id && currentDirectory() == &parent) {
        session_.currentFile.reset();
    }
    const auto index = &target - parent.children.data();
    parent.children.erase(parent.children.begin() + index);
    changed_ = true;
    return statusOnly(sw::kOk);
}

Bytes CommandProcessor::readBinary(const Apdu& apdu) {
    if (apdu.p1 & 0x80) return statusOnly(sw::kWrongP1P2);
    if (apdu.hasData) return statusOnly(sw::kWrongLength);
    const Node* file = currentFile();
    if (!file) return statusOnly(sw::kNoCurrentFile);
    if (!allowed(file->rules, rule::kRead)) return statusOnly(sw::kSecurityNotSatisfied);
    const std::size_t offset = apdu.p1p2();
    if (offset > file->data.size()) return statusOnly(sw::kWrongOffset);
    const std::size_t count =
        std::min<std::size_t>(apdu.le.value_or(256), file->data.size() - offset);
    const auto begin = file->data.begin() + static_cast<std::ptrdiff_t>(offset);
    return withStatus(Bytes(begin, begin + static_cast<std::ptrdiff_t>(count)), sw::kOk);
}

Bytes CommandProcessor::updateBinary(const Apdu& apdu) {
    if (apdu.p1 & 0x80) return statusOnly(sw::kWrongP1P2);
    if (!apdu.hasData) return statusOnly(sw::kWrongLength);
    Node* file = currentFile();
    if (!file) return statusOnly(sw::kNoCurrentFile);
    if (!allowed(file->rules, rule::kUpdate)) return statusOnly(sw::kSecurityNotSatisfied);
    const std::size_t offset = apdu.p1p2();
    if (offset > file->data.size()) return statusOnly(sw::kWrongOffset);
    if (apdu.data.size() > file->data.size() - offset) return statusOnly(sw::kWrongLength);
    std::copy(apdu.data.begin(), apdu.data.end(),
              file->data.begin() + static_cast<std::ptrdiff_t>(offset));
    changed_ = true;
    return statusOnly(sw::kOk);
}

}  // namespace emulator
