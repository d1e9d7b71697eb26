/*
 * Executes one command against the token state. It parses the APDU, dispatches on the class and
 * instruction to a handler, and answers unknown ones with a status word. The handlers share
 * helpers that resolve the session's current directory and file against the state's tree, check
 * access rules and check free memory.
 */
#include "emulator/command_processor.h"

namespace emulator {

namespace {
constexpr std::uint8_t kIsoClass = 0x00;
constexpr std::uint8_t kProprietaryClass = 0x80;
}  // namespace

Bytes CommandProcessor::execute(const Bytes& command) {
    // Cleared on every command, so a value left by the previous command never carries over.
    changed_ = false;
    const std::optional<Apdu> apdu = parseApdu(command);
    // A malformed APDU is answered with 6700 before its class is looked at.
    if (!apdu) return statusOnly(sw::kWrongLength);
    if (apdu->cla == kIsoClass) {
        switch (apdu->ins) {
            case 0xA4:
                return select(*apdu);
            case 0xE0:
                return createFile(*apdu);
            case 0xE4:
                return deleteFile(*apdu);
            case 0xB0:
                return readBinary(*apdu);
            case 0xD6:
                return updateBinary(*apdu);
            case 0x20:
                return verify(*apdu);
            case 0x24:
                return changeReferenceData(*apdu);
            case 0xCA:
                return getData(*apdu);
            case 0xDA:
                return putData(*apdu);
            default:
                return statusOnly(sw::kUnknownInstruction);
        }
    }
    // Class 80 carries only the proprietary instructions; any class other than 00 and 80 gets
    // 6E00.
    if (apdu->cla == kProprietaryClass) {
        switch (apdu->ins) {
            case 0x40:
                return resetAccessRights(*apdu);
            case 0x7A:
                return startInitialisation(*apdu);
            case 0x7B:
                return endInitialisation(*apdu);
            default:
                return statusOnly(sw::kUnknownInstruction);
        }
    }
    return statusOnly(sw::kUnknownClass);
}

Node* CommandProcessor::currentDirectory() {
    // The session holds only a reference that is looked up from the root on every call. The result
    // is null when there is no root, no current directory, or the target is not a directory.
    if (!state_.root || !session_.currentDirectory) return nullptr;
    Node* node = findNode(*state_.root, *session_.currentDirectory);
    return node && node->directory ? node : nullptr;
}

Node* CommandProcessor::currentFile() {
    Node* dir = currentDirectory();
    if (!dir || !session_.currentFile) return nullptr;
    // The current file is looked up by its id inside the current directory; a child that is a
    // directory yields null.
    Node* file = dir->child(*session_.currentFile);
    return file && !file->directory ? file : nullptr;
}

bool CommandProcessor::allowed(const Rules& rules, int index) const {
    // While initMode is set, every rule is bypassed.
    return session_.initMode || rules.allows(index, session_.verifiedPins);
}

bool CommandProcessor::fits(std::uint64_t extra) const {
    // Widened to 64 bits so the sum cannot wrap. For example, with capacity 1000 and 990 bytes
    // used, an extra 10 fits but 11 does not.
    return std::uint64_t{state_.usedMemory()} + extra <= state_.capacity;
}

}  // namespace emulator
