/*
 * Builds the text of the companion's error lines: a sensor ID as four hex digits, and a token
 * place as comma-joined parts. The CompanionError constructor puts that place in front of the
 * message. AdviceFor maps a store failure code to a one-line hint, or to an empty string when it
 * has no hint for that code.
 */
#include "app/companion/companion_error.h"

#include <cstdio>

#include "app/companion/store_call.h"
#include "store/enumeration.h"
#include "store/failures.h"

std::string SensorIdText(std::uint16_t id) {
    // Eight chars fit "0x", four hex digits and the terminator, which is all a 16-bit ID can need;
    // for example 8193 gives "0x2001".
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

std::string DescribePlace(const TokenPlace& place) {
    std::string text;
    // Only parts after the first get a leading ", ", so token 1 with board 5 reads "token 1, board
    // 5".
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

std::string AdviceFor(std::int16_t code) {
    switch (code) {
        case failure::kCommunication.code:
            return "token removed during the operation; insert it and run the command again";
        case failure::kNoResourceManager.code:
            return "the PC/SC service is not running (start pcscd)";
        case failure::kNoReaderList.code:
            return "the readers cannot be listed; is the PC/SC service (pcscd) running?";
        case failure::kNoSuchToken.code:
        case failure::kNoTokenPresent.code:
            return "no such token; 'zkv-tokenctl list' shows the tokens present";
        case failure::kLoginRefused.code:
            return "not formatted by this program (format it in the windows program first)";
        case failure::kLockTimeout.code:
            return "the token is in use by another program; run the command again when it is done";
        // Codes not listed here give an empty string.
        default:
            return {};
    }
}
