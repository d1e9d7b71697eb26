#include "app/companion/companion_error.h"

#include <cstdio>

#include "store/enumeration.h"

std::string SensorIdText(std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

std::string DescribePlace(const TokenPlace& place) {
    std::string text;
    const auto append = [&text](const std::string& part) {
        text += text.empty() ? part : ", " + part;
    };
    if (place.tokenNumber) {
        std::string token = "token " + std::to_string(*place.tokenNumber);
        if (place.tokenId) token += " (ID " + TokenIdText(*place.tokenId) + ")";
        append(token);
    } else if (place.tokenId) {
        append("token with ID " + TokenIdText(*place.tokenId));
    }
    if (place.board) append("board " + std::to_string(*place.board));
    if (place.sensor) append("sensor " + SensorIdText(*place.sensor));
    return text;
}

CompanionError::CompanionError(ExitStatus status, const TokenPlace& place, const std::string& what)
    : CompanionError(status,
                     DescribePlace(place).empty() ? what : DescribePlace(place) + ": " + what) {}
