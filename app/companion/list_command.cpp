// list: the tokens present with their number, ID, name and free memory.

#include <optional>

#include "app/companion/backup_document.h"
#include "app/companion/commands.h"
#include "app/companion/store_call.h"
#include "store/enumeration.h"
#include "store/failures.h"
#include "store/token_session.h"

namespace {

// A token as the list shows it. When the ID could not be read, name, free memory and formatted all
// stay empty, and only number and busy carry meaning.
struct TokenLine {
    std::size_t number = 0;
    std::optional<std::string> id;  // "0x0A0B0C0D"; none for a token that cannot be read
    std::string name;
    std::optional<std::uint32_t> freeMemory;
    std::optional<bool> formatted;  // whether this program's login works; none: not known
    bool busy = false;              // another program holds the token
};

TokenLine tokenLine(const ListedToken& token) {
    // busy starts from the enumeration's own failure code, so a token that timed out waiting for
    // its lock is marked even when it has no ID.
    TokenLine line{token.number, {}, {}, {}, {}, token.failureCode == failure::kLockTimeout.code};
    if (!token.id) return line;
    line.id = TokenIdText(*token.id);
    line.name = token.name;
    try {
        // A failure here leaves free memory and formatted unknown, and the catch then sets busy
        // from this failure's code alone.
        const UserLoginProbe probe = ProbeUserLogin(token.number, *token.id);
        line.freeMemory = probe.freeMemory;
        line.formatted = probe.outcome == UserLoginProbe::Outcome::LoggedIn;
    } catch (const rtError& e) {
        // Shown as unknown; the token may have been pulled out since the list was made.
        line.busy = e.code == failure::kLockTimeout.code;
    }
    return line;
}

Json lineToJson(const TokenLine& line) {
    Json token = {{"number", line.number}, {"readable", line.id.has_value()}};
    if (line.id) {
        token["id"] = *line.id;
        token["name"] = line.name;
        // Unknown values are written as null rather than left out, so every readable token has the
        // same keys.
        token["freeMemory"] = line.freeMemory ? Json(*line.freeMemory) : Json(nullptr);
        token["formatted"] = line.formatted ? Json(*line.formatted) : Json(nullptr);
    }
    token["busy"] = line.busy;
    return token;
}

std::string lineText(const TokenLine& line) {
    std::string text = std::to_string(line.number) + "  ";
    // A busy token whose free memory was not read shows only its number and, when known, its ID.
    if (line.busy && !line.freeMemory) {
        text += line.id ? *line.id + "  " : "";
        return text + "in use by another program; run the command again when it is done";
    }
    if (!line.id) return text + "unreadable token (format it to use it)";
    text += *line.id + "  " + line.name + "  ";
    // The comparison with false skips an unknown state (empty optional), so such a token falls
    // through to the free-memory text.
    if (line.formatted == false) {
        return text + "not formatted by this program (format it in the windows program first)";
    }
    return text + (line.freeMemory ? std::to_string(*line.freeMemory) + " bytes free"
                                   : "free memory unknown");
}

}  // namespace

ExitStatus RunList(bool json, const CommandOutput& output) {
    const std::vector<ListedToken> tokens =
        StoreCall({}, "cannot list the tokens", [] { return ListTokens(); });
    std::vector<TokenLine> lines;
    lines.reserve(tokens.size());
    for (const ListedToken& token : tokens) lines.push_back(tokenLine(token));
    if (json) {
        Json tokens = Json::array();
        for (const TokenLine& line : lines) tokens.push_back(lineToJson(line));
        // JSON output prints an array even with no tokens ([]), where the text form prints a
        // message instead.
        std::fputs(JsonText(tokens).c_str(), output.out);
    } else if (lines.empty()) {
        std::fputs("no tokens present\n", output.out);
    } else {
        for (const TokenLine& line : lines)
            std::fprintf(output.out, "%s\n", lineText(line).c_str());
    }
    // Ok is returned whatever state each token is in; unreadable or busy tokens show up only in
    // their lines.
    return ExitStatus::Ok;
}
