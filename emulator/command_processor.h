#pragma once

// Executes one command APDU against a token's state and session. Not thread-safe: the
// VirtualToken that owns both serialises the calls.

#include "emulator/apdu.h"
#include "emulator/token_state.h"
#include "emulator/virtual_token.h"

namespace emulator {

class CommandProcessor {
  public:
    CommandProcessor(TokenState& state, Session& session) : state_(state), session_(session) {}

    // The answer: data + SW1 SW2.
    Bytes execute(const Bytes& command);
    // Whether the last execute changed the persistent state.
    bool changed() const { return changed_; }

  private:
    // File system commands (file_commands.cpp)
    Bytes select(const Apdu& apdu);
    Bytes selectFirst();
    Bytes selectNext(std::uint16_t after);
    Bytes selectChild(std::uint16_t id, bool dataFileOnly);
    Bytes selectParent();
    Bytes selectPath(const Bytes& data);
    Bytes enter(Path path, const Node& node);
    Bytes createFile(const Apdu& apdu);
    Bytes createRoot(const Rules& rules);
    Bytes deleteFile(const Apdu& apdu);
    Bytes removeChild(Node& parent, const Node& target);
    Bytes readBinary(const Apdu& apdu);
    Bytes updateBinary(const Apdu& apdu);

    // PINs, token properties and initialisation (security_commands.cpp)
    Bytes verify(const Apdu& apdu);
    Bytes resetAccessRights(const Apdu& apdu);
    Bytes changeReferenceData(const Apdu& apdu);
    Bytes putData(const Apdu& apdu);
    Bytes getData(const Apdu& apdu);
    Bytes startInitialisation(const Apdu& apdu);
    Bytes endInitialisation(const Apdu& apdu);

    Node* currentDirectory();
    Node* currentFile();
    bool allowed(const Rules& rules, int index) const;
    bool fits(std::uint64_t extra) const;

    TokenState& state_;
    Session& session_;
    bool changed_ = false;
};

}  // namespace emulator
