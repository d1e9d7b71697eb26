#pragma once

// Plugs a VirtualToken into one vpcd reader port: the token is a TCP client of the reader's
// port on 127.0.0.1 and is served on a thread of its own. A connected socket is a card in
// the reader; closing it pulls the card out.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "emulator/virtual_token.h"

namespace emulator {

class VpcdLink {
  public:
    VpcdLink(VirtualToken& token, std::uint16_t port);
    ~VpcdLink();  // pulls out
    VpcdLink(const VpcdLink&) = delete;
    VpcdLink& operator=(const VpcdLink&) = delete;

    // Connects (retrying until the port accepts, at most about 5 s, then throws
    // std::runtime_error) and starts serving. Does nothing while inserted.
    void insert();
    // Closes the socket (card removed) and joins the serving thread.
    void pull();
    bool inserted() const;
    // The k-th command APDU from now (1 = the next one) is never answered: when it arrives the
    // token is pulled out. Control messages (power, ATR) don't count. k <= 0 cancels.
    void pullAtCommand(int k);
    // Every command APDU is answered this many milliseconds after it arrived, as a slower
    // token would (0: at once).
    void setCommandDelay(int milliseconds);

  private:
    void serve(int socket);
    bool control(int socket, std::uint8_t code);  // false when the link broke
    void stopThread();

    VirtualToken& token_;
    std::uint16_t port_;
    std::mutex mutex_;  // guards socket_ and thread_ against concurrent insert/pull
    int socket_ = -1;
    std::thread thread_;
    std::atomic<bool> connected_{false};
    std::atomic<int> commandsUntilPull_{0};
    std::atomic<int> commandDelayMs_{0};
};

}  // namespace emulator
