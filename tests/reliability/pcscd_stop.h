#pragma once

// Stops the sandbox's own pcscd, as a user or the system would stop the service.

namespace reliability {

// Sends SIGTERM to the pcscd of this sandbox (its pid file in the sandbox's private
// /run/pcscd) and waits, at most ~10 s, until its socket is gone. Throws std::runtime_error
// outside the sandbox, so a machine's own pcscd is never touched.
void stopPcscd();

}  // namespace reliability
