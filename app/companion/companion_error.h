#pragma once

// The one failure the companion's commands raise: a line for standard error and the exit
// status that goes with it.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/companion/exit_status.h"

// Where on a token something happened; every part is optional.
struct TokenPlace {
    std::optional<std::uint16_t> tokenNumber;
    std::optional<std::uint32_t> tokenId;
    std::optional<std::uint16_t> board;
    std::optional<std::uint16_t> sensor;
};

// "token 1 (ID 0x0A0B0C0D), board 5, sensor 0x2001"; empty for an empty place.
std::string DescribePlace(const TokenPlace& place);

// "0x2001".
std::string SensorIdText(std::uint16_t id);

class CompanionError : public std::runtime_error {
  public:
    CompanionError(ExitStatus status, const std::string& line)
        : std::runtime_error(line), status_(status) {}
    // The line is the place, a colon and what went wrong.
    CompanionError(ExitStatus status, const TokenPlace& place, const std::string& what);

    ExitStatus status() const { return status_; }

  private:
    ExitStatus status_;
};
