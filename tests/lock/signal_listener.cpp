/*
 * Opens a private connection to the session bus whose address is in the environment at
 * construction. It registers on the bus and adds a match rule for the login/logout signal. Any
 * failure leaves connection_ null, and collect then returns an empty list at once. collect pops
 * queued messages and keeps only the matching signals. It blocks on the connection until a quiet
 * period passes with none arriving; each kept signal starts that period again.
 */
#include "tests/lock/signal_listener.h"

#include <cstdlib>

namespace locktest {

namespace {

constexpr char kInterface[] = "ru.zkv.Token";
constexpr char kMember[] = "LoginLogout";
constexpr char kMatchRule[] = "type='signal',interface='ru.zkv.Token',member='LoginLogout'";

}  // namespace

SignalListener::SignalListener() {
    // The address is read now: libdbus's own session bus lookup remembers the first one.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr) return;
    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this object alone; the destructor closes it and drops the
    // reference.
    connection_ = dbus_connection_open_private(address, &error);
    if (connection_ == nullptr) {
        dbus_error_free(&error);
        return;
    }
    // Losing the bus, as when a test kills its own daemon, must not end the test process.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    // The match rule is added only after registration succeeds. A failure at either step leaves
    // the error set, and the connection is then dropped.
    if (dbus_bus_register(connection_, &error)) dbus_bus_add_match(connection_, kMatchRule, &error);
    if (dbus_error_is_set(&error)) {
        dbus_error_free(&error);
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
    }
}

SignalListener::~SignalListener() {
    if (connection_ == nullptr) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

std::vector<LoginLogoutSignal> SignalListener::collect(std::chrono::milliseconds quiet) {
    using Clock = std::chrono::steady_clock;
    std::vector<LoginLogoutSignal> seen;
    if (connection_ == nullptr) return seen;
    auto deadline = Clock::now() + quiet;
    for (;;) {
        while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
            if (dbus_message_is_signal(message, kInterface, kMember)) {
                LoginLogoutSignal signal;
                const char* name = nullptr;
                dbus_uint32_t w = 0;
                dbus_uint32_t l = 0;
                // If the arguments do not have the expected types, the signal is still kept with
                // an empty name and zero parameters, so the comparisons in a test fail visibly.
                if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name,
                                          DBUS_TYPE_UINT32, &w, DBUS_TYPE_UINT32, &l,
                                          DBUS_TYPE_INVALID)) {
                    signal.messageName = name;
                    signal.wParam = w;
                    signal.lParam = l;
                }
                const char* path = dbus_message_get_path(message);
                const char* sender = dbus_message_get_sender(message);
                signal.path = path != nullptr ? path : "";
                signal.sender = sender != nullptr ? sender : "";
                seen.push_back(signal);
                // Each matching signal restarts the quiet period. For example, with 200 ms of
                // quiet and signals at 0 and 150 ms, collect returns at about 350 ms.
                deadline = Clock::now() + quiet;
            }
            dbus_message_unref(message);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return seen;
        // read_write returns false once the connection is closed, and collect then ends with what
        // it has.
        if (!dbus_connection_read_write(connection_, static_cast<int>(left.count()))) return seen;
    }
}

}  // namespace locktest
