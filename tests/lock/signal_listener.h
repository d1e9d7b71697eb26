#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace locktest {

// One login/logout broadcast as it arrived on the session bus.
struct LoginLogoutSignal {
    std::string path;
    std::string messageName;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    std::string sender;  // unique bus name of the posting connection
};

// Listens on the session bus (DBUS_SESSION_BUS_ADDRESS as it is at construction) for the
// login/logout broadcast. The match rule is in place when the constructor returns, so every later
// post is seen.
class SignalListener {
  public:
    SignalListener();
    ~SignalListener();

    SignalListener(const SignalListener&) = delete;
    SignalListener& operator=(const SignalListener&) = delete;

    bool connected() const { return connection_ != nullptr; }
    // Returns the broadcasts received until none arrived for `quiet`.
    std::vector<LoginLogoutSignal> collect(
        std::chrono::milliseconds quiet = std::chrono::milliseconds(200));

  private:
    DBusConnection* connection_ = nullptr;
};

}  // namespace locktest
