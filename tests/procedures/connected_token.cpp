/*
 * Test helpers that plug an emulated token into a reader and connect a card object to it over
 * PC/SC. They also build token states and file contents for tests. Construction throws if the
 * context or the connection fails. login verifies a PIN and then clears the emulator's journal, so
 * commands() afterwards lists only the commands sent after set-up.
 */
#include "tests/procedures/connected_token.h"

#include <stdexcept>

#include "card/apdu.h"
#include "emulator/file_tree.h"
#include "tests/support/card_connect.h"

namespace proctest {

ConnectedToken::ConnectedToken(int reader, emulator::TokenState state)
    : plugged_(reader, std::move(state)) {
    if (context_.establish(SCARD_SCOPE_USER) != SCARD_S_SUCCESS) {
        throw std::runtime_error("no PC/SC context");
    }
    // The card is built on the context, so the context has to be established first.
    card_ = std::make_unique<Token::Card>(context_.getContext());
    if (rig::connectCard(*card_, reader) != SCARD_S_SUCCESS) {
        throw std::runtime_error("cannot connect to reader " + rig::readerName(reader));
    }
}

void ConnectedToken::login(std::uint8_t reference, const std::string& pin) {
    Token::VerifyApdu verify(reference, reinterpret_cast<const std::uint8_t*>(pin.data()),
                             static_cast<std::uint8_t>(pin.size()));
    // Both a successful transmit and status word 0x9000 are required; anything else aborts the
    // set-up.
    if (verify.transmit(*card_) != SCARD_S_SUCCESS || verify.statusWord() != 0x9000) {
        throw std::runtime_error("test set-up: login refused");
    }
    token().clearJournal();
}

std::vector<emulator::Bytes> ConnectedToken::commands() {
    std::vector<emulator::Bytes> result;
    for (const auto& entry : plugged_.token().journal()) result.push_back(entry.command);
    return result;
}

emulator::TokenState withFile1000(const emulator::Bytes& contents) {
    emulator::TokenState state = emulator::TokenState::ready(0x5151);
    // A ready state must hold the directory 0000/0000 under its root. File 1000 is added there,
    // protected by the user PIN.
    emulator::Node* directory = emulator::findNode(*state.root, {0x0000, 0x0000});
    if (directory == nullptr) throw std::runtime_error("ready token without 3F00/0000/0000");
    directory->children.push_back(emulator::Node::makeDataFile(
        0x1000, emulator::Rules::pinProtected(0x42, emulator::kUserPin), contents));
    return state;
}

emulator::Bytes nameFile(std::uint8_t major, std::uint8_t minor, const std::string& name,
                         std::size_t extra) {
    emulator::Bytes bytes = emulator::nameFileContents(name, major, minor);
    // Appends `extra` space bytes after the name file contents; with zero, the contents are
    // unchanged.
    bytes.insert(bytes.end(), extra, 0x20);
    return bytes;
}

}  // namespace proctest
