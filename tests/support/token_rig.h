#pragma once

// Test rig for programs that run inside scripts/pcsc-sandbox: the sandbox's vpcd readers and
// virtual tokens plugged into them.

#include <cstdint>
#include <memory>
#include <string>

#include "emulator/token_state.h"
#include "emulator/virtual_token.h"
#include "emulator/vpcd_link.h"

namespace rig {

// Number of sandbox readers (ZKV_READER_COUNT); throws std::runtime_error outside the sandbox.
int readerCount();
// PC/SC name of sandbox reader i.
std::string readerName(int reader);
std::uint16_t readerPort(int reader);
// Polls SCardListReaders until every sandbox reader is listed (at most ~10 s, then throws).
void waitForReaders();
// waitForReaders for a main(): false, with the reason on standard error, when they did not
// all appear.
bool readersReady();
// Polls SCardGetStatusChange until pcscd reports the card present (and powered) or absent
// (at most ~10 s, then throws std::runtime_error).
void waitForCard(int reader, bool present);

// A VirtualToken plugged into a sandbox reader.
class PluggedToken {
  public:
    PluggedToken(int reader, emulator::TokenState state);  // inserts and waits until present
    ~PluggedToken();                                       // pulls out and waits until absent
    PluggedToken(const PluggedToken&) = delete;
    PluggedToken& operator=(const PluggedToken&) = delete;

    emulator::VirtualToken& token();
    void pull();                             // out, waits until absent
    void insert();                           // back in, waits until present
    void pullAtCommand(int k);               // see emulator::VpcdLink::pullAtCommand
    void setCommandDelay(int milliseconds);  // see emulator::VpcdLink::setCommandDelay
    int reader() const;

  private:
    int reader_;
    std::unique_ptr<emulator::VirtualToken> token_;
    std::unique_ptr<emulator::VpcdLink> link_;
};

}  // namespace rig
