#include "card/broadcast.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Token {

namespace {

constexpr char kMessageName[] = "{D1C07249-B709-4da6-8ED2-239F3920DB01} Token Login/Logout message";
constexpr char kObjectPath[] = "/ru/zkv/Token";
constexpr char kInterface[] = "ru.zkv.Token";
constexpr char kMember[] = "LoginLogout";
constexpr int kHelloTimeoutMs = 1000;

// Says hello to the bus daemon, which accepts nothing else from a new connection. A bounded
// wait keeps a stuck bus from stalling the caller.
bool registerOnBus(DBusConnection* connection) {
    DBusMessage* hello = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    if (hello == nullptr) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(connection, hello, kHelloTimeoutMs, &error);
    dbus_message_unref(hello);
    dbus_error_free(&error);
    if (reply == nullptr) return false;
    dbus_message_unref(reply);
    return true;
}

// The session bus connection kept for the process. It is made again when the bus address
// changes, after the bus went away, and in a forked child, which must not write on the
// socket it shares with its parent.
class SessionBus {
  public:
    DBusConnection* connection() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (connection_ != nullptr && owner_ != ::getpid()) abandonInherited();
        if (connection_ != nullptr && (address == nullptr || address != address_ ||
                                       !dbus_connection_get_is_connected(connection_))) {
            drop();
        }
        if (connection_ == nullptr && usable(address)) connect(address);
        return connection_;
    }

  private:
    // Only a bus that is already running is used: an empty address or one that would start a
    // bus (autolaunch) is not.
    static bool usable(const char* address) {
        return address != nullptr && *address != '\0' &&
               std::string(address).find("autolaunch:") == std::string::npos;
    }

    void connect(const char* address) {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(address, &error);
        dbus_error_free(&error);
        if (connection == nullptr) return;
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        if (!registerOnBus(connection)) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            return;
        }
        connection_ = connection;
        address_ = address;
        owner_ = ::getpid();
    }

    void drop() {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
    }

    // The parent's connection object is left untouched (its state belongs to the parent);
    // only this process's copy of the socket is closed. It stays referenced, so leak checkers
    // do not count it.
    void abandonInherited() {
        int fd = -1;
        if (dbus_connection_get_socket(connection_, &fd)) ::close(fd);
        inherited_.push_back(connection_);
        connection_ = nullptr;
    }

    DBusConnection* connection_ = nullptr;
    std::string address_;
    pid_t owner_ = 0;
    std::vector<DBusConnection*> inherited_;
};

// The signal is built once for its parameters and sent as a copy each time: building a
// message costs as much as sending one.
class SignalTemplate {
  public:
    // A new message for these parameters (the caller unrefs it); null when out of memory.
    DBusMessage* copyFor(std::uint32_t wParam, std::uint32_t lParam) {
        if (built_ == nullptr || wParam != wParam_ || lParam != lParam_) {
            if (built_ != nullptr) dbus_message_unref(built_);
            built_ = build(wParam, lParam);
            wParam_ = wParam;
            lParam_ = lParam;
        }
        return built_ != nullptr ? dbus_message_copy(built_) : nullptr;
    }

  private:
    static DBusMessage* build(std::uint32_t wParam, std::uint32_t lParam) {
        DBusMessage* signal = dbus_message_new_signal(kObjectPath, kInterface, kMember);
        if (signal == nullptr) return nullptr;
        const char* name = kMessageName;
        const dbus_uint32_t first = wParam;
        const dbus_uint32_t second = lParam;
        if (!dbus_message_append_args(signal, DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32, &first,
                                      DBUS_TYPE_UINT32, &second, DBUS_TYPE_INVALID)) {
            dbus_message_unref(signal);
            return nullptr;
        }
        return signal;
    }

    DBusMessage* built_ = nullptr;
    std::uint32_t wParam_ = 0;
    std::uint32_t lParam_ = 0;
};

std::mutex busMutex;
SessionBus* bus = new SessionBus;
SignalTemplate* signals = new SignalTemplate;

// Posts kept while this thread holds a transaction: their parameters, in order.
struct HeldPosts {
    int depth = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parameters;
};
thread_local HeldPosts held;

void send(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& posts) {
    std::lock_guard<std::mutex> lock(busMutex);
    DBusConnection* connection = bus->connection();
    if (connection == nullptr) return;
    for (const auto& [wParam, lParam] : posts) {
        DBusMessage* signal = signals->copyFor(wParam, lParam);
        if (signal == nullptr) return;
        // Sending writes what the socket takes at once and queues the rest for the next
        // post; it never waits for the bus, so a stalled bus cannot hold up a token operation.
        dbus_connection_send(connection, signal, nullptr);
        dbus_message_unref(signal);
    }
}

}  // namespace

void postLoginLogoutMessage(std::uint32_t wParam, std::uint32_t lParam) {
    if (held.depth > 0) {
        held.parameters.emplace_back(wParam, lParam);
        return;
    }
    send({{wParam, lParam}});
}

void holdLoginLogoutMessages() {
    ++held.depth;
}

void releaseLoginLogoutMessages() {
    if (held.depth == 0 || --held.depth > 0) return;
    const auto posts = std::move(held.parameters);
    held.parameters.clear();
    if (!posts.empty()) send(posts);
}

}  // namespace Token
