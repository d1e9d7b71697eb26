/*
 * Runs a virtual token behind a TCP connection to a sandbox reader's loopback port, and lets a
 * test function replace each answer before it goes back. Messages in both directions are a
 * two-byte length, high byte first, followed by the payload. A one-byte payload from the reader is
 * a control message (power off, power on, reset or ATR request), and anything longer is a command
 * for the token. The constructor connects, starts the serving thread and waits for pcscd to see
 * the card. stop ends that thread by shutting the socket down, joins it, then closes the socket;
 * the constructor's failure path and the destructor both use it.
 */
#include "tests/store/files_rewriting_token.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/token_rig.h"

namespace filestest {

namespace {

// One-byte messages from the reader.
constexpr std::uint8_t kPowerOff = 0;
constexpr std::uint8_t kPowerOn = 1;
constexpr std::uint8_t kReset = 2;
constexpr std::uint8_t kAtrRequest = 4;

// The result of setsockopt is ignored.
void setOption(int fd, int option) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, option, &on, sizeof on);
}

// Loops until all `size` bytes have arrived, retrying calls interrupted by a signal. It returns
// false on an error or when the peer closes (recv returns 0), and that ends the serving loop. A
// size of 0 returns true at once.
bool receive(int fd, std::uint8_t* buffer, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = recv(fd, buffer + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // Without a quick ACK after every read each answer waits for a delayed ACK.
    setOption(fd, TCP_QUICKACK);
    return true;
}

bool sendMessage(int fd, const emulator::Bytes& payload) {
    // Two-byte length, high byte first, the same framing serve reads.
    emulator::Bytes message{static_cast<std::uint8_t>(payload.size() >> 8),
                            static_cast<std::uint8_t>(payload.size())};
    message.insert(message.end(), payload.begin(), payload.end());
    for (std::size_t done = 0; done < message.size();) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send fails instead and false
        // is returned.
        const ssize_t n = send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int connectToReader(int reader) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(rig::readerPort(reader));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved before close, which may change it.
        const int error = errno;
        close(fd);
        throw std::runtime_error("cannot connect to reader " + std::to_string(reader) + ": " +
                                 std::strerror(error));
    }
    // Without NODELAY the small framed messages could be held back and batched.
    setOption(fd, TCP_NODELAY);
    setOption(fd, TCP_QUICKACK);
    return fd;
}

}  // namespace

RewritingToken::RewritingToken(int reader, emulator::TokenState state, Rewrite rewrite)
    : reader_(reader), token_(std::move(state)), rewrite_(std::move(rewrite)) {
    socket_ = connectToReader(reader);
    // The thread starts before the wait so that the reader's power and ATR requests are answered
    // while pcscd detects the card.
    thread_ = std::thread(&RewritingToken::serve, this);
    try {
        rig::waitForCard(reader_, true);
    } catch (...) {
        // The thread is already running, so a failed wait must join it before rethrowing;
        // destroying a joinable std::thread calls std::terminate.
        stop();
        throw;
    }
}

RewritingToken::~RewritingToken() {
    stop();
    // A destructor must not throw, so a failed wait is only printed.
    try {
        rig::waitForCard(reader_, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// Shutting the socket down wakes the serving thread; the socket is closed only after it ended.
void RewritingToken::stop() {
    // shutdown makes the blocked recv return 0, so receive fails and serve leaves its loop.
    shutdown(socket_, SHUT_RDWR);
    thread_.join();
    close(socket_);
}

void RewritingToken::serve() {
    emulator::Bytes payload;
    while (true) {
        std::uint8_t header[2];
        if (!receive(socket_, header, sizeof header)) break;
        // The length comes from the two header bytes, so a payload is 0 to 65535 bytes.
        payload.resize(static_cast<std::size_t>(header[0] << 8 | header[1]));
        if (!receive(socket_, payload.data(), payload.size())) break;
        // Power and reset messages get no reply, and neither does an unknown one-byte value; only
        // the ATR request is answered.
        if (payload.size() == 1) {
            switch (payload[0]) {
                case kPowerOff:
                    token_.powerOff();
                    break;
                case kPowerOn:
                    token_.powerOn();
                    break;
                case kReset:
                    token_.reset();
                    break;
                case kAtrRequest:
                    if (!sendMessage(socket_, emulator::VirtualToken::atr())) return;
                    break;
                default:
                    break;
            }
            continue;
        }
        // An empty payload is skipped without any reply.
        if (payload.empty()) continue;
        const emulator::Bytes answer = token_.transmit(payload);
        // The token has already processed the command, so its state changes even when its answer
        // is replaced.
        const std::optional<emulator::Bytes> replaced = rewrite_(payload, answer);
        if (!sendMessage(socket_, replaced ? *replaced : answer)) break;
    }
}

}  // namespace filestest
