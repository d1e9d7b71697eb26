#pragma once

#include <chrono>
#include <string>

namespace cardtest {

// Whether another process, connecting to the reader on its own, gets an answer to one
// command within the timeout: false while some other connection holds the token's PC/SC
// transaction (pcsc-lite then keeps the command waiting). The probe process is killed when
// it has not answered in time.
bool answeredElsewhereWithin(const std::string& reader, std::chrono::milliseconds timeout);

}  // namespace cardtest
