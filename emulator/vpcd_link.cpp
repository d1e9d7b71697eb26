/*
 * Connects a VirtualToken to a virtual smart-card reader over a loopback TCP socket and serves it
 * on a background thread. Every message in both directions is a two-byte big-endian length
 * followed by the payload. One-byte payloads are reader control codes, and longer ones are command
 * APDUs passed to transmit. insert connects and starts serve, while pull and the destructor stop
 * it through stopThread. Atomic counters let tests pull the card at a chosen command or slow each
 * answer.
 */
#include "emulator/vpcd_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace emulator {

namespace {

// Control codes of one-byte messages from the reader.
constexpr std::uint8_t kPowerOff = 0;
constexpr std::uint8_t kPowerOn = 1;
constexpr std::uint8_t kReset = 2;
constexpr std::uint8_t kAtrRequest = 4;

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kConnectRetryPause = std::chrono::milliseconds(20);

void setOption(int fd, int option) {
    const int on = 1;
    // The setsockopt result is ignored; a failure only leaves the socket's default behaviour.
    setsockopt(fd, IPPROTO_TCP, option, &on, sizeof on);
}

bool readExactly(int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = recv(fd, buffer + done, size - done, 0);
        // An interrupted call is retried. A return of 0 means the reader closed the connection,
        // which ends serving like an error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // Quick ACK switches itself off after use; without it every answer waits for a delayed ACK.
    setOption(fd, TCP_QUICKACK);
    return true;
}

bool sendMessage(int fd, const Bytes& payload) {
    // The length goes first, high byte then low: a 258-byte answer is prefixed 01 02.
    Bytes message{static_cast<std::uint8_t>(payload.size() >> 8),
                  static_cast<std::uint8_t>(payload.size())};
    message.insert(message.end(), payload.begin(), payload.end());
    std::size_t done = 0;
    while (done < message.size()) {
        // MSG_NOSIGNAL makes a closed peer produce an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int connectTo(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    while (true) {
        // A new socket is made for each attempt because the failed one is closed. Attempts repeat
        // every 20 ms until the 5-second deadline, then the last connect error is thrown.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error(std::string("vpcd link: socket: ") + std::strerror(errno));
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // TCP_NODELAY sends each short message at once instead of holding it back to coalesce.
            setOption(fd, TCP_NODELAY);
            setOption(fd, TCP_QUICKACK);
            return fd;
        }
        const int error = errno;
        close(fd);
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("vpcd link: cannot connect to reader port " +
                                     std::to_string(port) + ": " + std::strerror(error));
        }
        std::this_thread::sleep_for(kConnectRetryPause);
    }
}

}  // namespace

VpcdLink::VpcdLink(VirtualToken& token, std::uint16_t port) : token_(token), port_(port) {}

VpcdLink::~VpcdLink() {
    // Stopping here joins the serving thread before the members it uses are destroyed.
    pull();
}

void VpcdLink::insert() {
    std::lock_guard lock(mutex_);
    if (connected_) return;
    // A thread that ended on its own, after the reader closed the connection, is still joinable
    // and its socket still open. stopThread clears both before socket_ is replaced.
    stopThread();
    socket_ = connectTo(port_);
    connected_ = true;
    // The thread receives the descriptor by value and reads it from nowhere else.
    thread_ = std::thread(&VpcdLink::serve, this, socket_);
}

void VpcdLink::pull() {
    std::lock_guard lock(mutex_);
    stopThread();
}

bool VpcdLink::inserted() const {
    return connected_;
}

void VpcdLink::pullAtCommand(int k) {
    commandsUntilPull_ = k > 0 ? k : 0;
}

void VpcdLink::setCommandDelay(int milliseconds) {
    commandDelayMs_ = milliseconds > 0 ? milliseconds : 0;
}

// Wakes the serving thread by shutting the socket down, joins it and closes the socket. Only
// here is the socket closed, so the thread never sees its descriptor reused.
void VpcdLink::stopThread() {
    if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    connected_ = false;
}

bool VpcdLink::control(int fd, std::uint8_t code) {
    switch (code) {
        case kPowerOff:
            token_.powerOff();
            return true;
        case kPowerOn:
            token_.powerOn();
            return true;
        case kReset:
            token_.reset();
            return true;
        case kAtrRequest:
            return sendMessage(fd, VirtualToken::atr());
        default:
            // Unknown control codes are ignored and serving continues.
            return true;
    }
}

void VpcdLink::serve(int fd) {
    Bytes payload;
    while (true) {
        std::uint8_t header[2];
        if (!readExactly(fd, header, sizeof header)) break;
        payload.resize(static_cast<std::size_t>(header[0] << 8 | header[1]));
        if (!readExactly(fd, payload.data(), payload.size())) break;
        if (payload.size() == 1) {
            if (!control(fd, payload[0])) break;
            continue;
        }
        // An empty payload is neither a control code nor a command and gets no reply.
        if (payload.empty()) continue;
        int left = commandsUntilPull_.load();
        // Decrements the counter atomically unless it is already 0, which means no pull is
        // pending. left keeps the value seen before the decrement.
        while (left > 0 && !commandsUntilPull_.compare_exchange_weak(left, left - 1)) {
        }
        // With pullAtCommand(3), commands 1 and 2 are answered; command 3 sees left 1 and ends the
        // connection unanswered.
        if (left == 1) break;  // pulled out instead of answering
        const Bytes answer = token_.transmit(payload);
        // The delay comes after execution, so the token has already changed when the reader is
        // still waiting.
        if (const int delay = commandDelayMs_.load(); delay > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        if (!sendMessage(fd, answer)) break;
    }
    // The card is out of the reader: it loses power, and the reader sees the socket close.
    shutdown(fd, SHUT_RDWR);
    token_.powerOff();
    connected_ = false;
}

}  // namespace emulator
