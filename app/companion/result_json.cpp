/*
 * Builds the JSON objects printed for --json: a token as its number and ID text, and a restore
 * result as its counters, flags and line lists under fixed keys.
 */
#include "app/companion/result_json.h"

#include "store/enumeration.h"

Json TokenToJson(const TokenRef& token) {
    return {{"number", token.number()}, {"id", TokenIdText(token.id().value_or(0))}};
}

Json RestoreResultToJson(const RestoreResult& result, bool dryRun) {
    Json document = Json::object();
    document["dryRun"] = dryRun;
    // A dry run never counts as restored, and a real one counts only when no record failed its
    // read-back.
    document["restored"] = !dryRun && result.verificationFailures.empty();
    document["sensorFilesWritten"] = result.written;
    document["sensorFilesAlreadyRight"] = result.unchanged;
    document["entriesDeleted"] = result.deleted;
    document["boardsCreated"] = result.boardsCreated;
    document["nameWritten"] = result.nameWritten;
    if (dryRun) document["planned"] = result.planned;
    document["verificationFailures"] = result.verificationFailures;
    return document;
}
