// export-ini and import-ini: one sensor's record to and from a parameter INI file, by the
// same rules as the windows.

#include "app/companion/commands.h"
#include "app/companion/result_json.h"
#include "app/companion/token_image.h"
#include "app/companion/token_ref.h"
#include "sensors/records/ini_record.h"
#include "store/session_files.h"

ExitStatus RunExportIni(const SensorAddress& address, const std::string& file,
                        const CommandOutput& output) {
    // The sensor file is read whole and parsed in one session. StoreCall turns a store failure
    // into a CompanionError that names the board and sensor.
    TokenRef token = TokenRef::resolve(address.token);
    const TokenPlace place = token.place(address.board, address.sensor);
    const SensorRecord record = token.inSession([&](TokenSession& session) {
        return StoreCall(place, "cannot read the sensor file", [&] {
            return SensorImage::fromFile(
                       address.sensor,
                       ReadWholeDataFile(FilePath{address.board, address.sensor}, session))
                .record;
        });
    });
    // The INI file is written only after the read succeeded, so a failed read leaves any existing
    // file untouched.
    if (!SaveRecordToIniFile(file, record)) {
        throw CompanionError(ExitStatus::File, file + ": cannot write the INI file");
    }
    std::fprintf(output.out, "%s: saved to %s\n", DescribePlace(place).c_str(), file.c_str());
    return ExitStatus::Ok;
}

ExitStatus RunImportIni(const std::string& file, const SensorAddress& address, bool json,
                        const CommandOutput& output) {
    // The ID is checked before any file or token is touched, so a wrong one ends with status 2 and
    // nothing read.
    if (!IsValidSensorId(address.sensor)) {
        throw CompanionError(ExitStatus::Usage, SensorIdText(address.sensor) +
                                                    " is none of the sensor IDs 1001 and 2000 "
                                                    "to 200F");
    }
    SensorImage sensor{address.sensor, {}, SensorRecord::kByteCount, {}};
    // Fails with status 5 when the file is unreadable or has no Parameters section, before the
    // token is resolved.
    if (!LoadRecordFromIniFile(file, sensor.record)) {
        throw CompanionError(ExitStatus::File,
                             file + ": cannot read it, or it has no section \"Parameters\"");
    }
    TokenRef token = TokenRef::resolve(address.token);
    const TokenPlace place = token.place(address.board, address.sensor);
    // The bytes are built once, outside the session, so both writes and both comparisons use the
    // same buffer.
    const std::vector<std::uint8_t> bytes = sensor.fileBytes();
    // Written and read back in one session; once more when the read differs.
    const bool verified = token.inSession([&](TokenSession& session) {
        return StoreCall(place, "cannot write the sensor file", [&] {
            const FilePath path{address.board, address.sensor};
            // Because of ||, the second write happens only when the first read-back differs. A
            // store failure in either write is raised through StoreCall rather than counted as a
            // mismatch.
            return ReplaceDataFile(path, bytes, session) == bytes ||
                   ReplaceDataFile(path, bytes, session) == bytes;
        });
    });
    if (!verified) {
        // Two read-backs that both differ end with status 4.
        throw CompanionError(ExitStatus::Verification, place,
                             "the record read back differs from the file, also after writing "
                             "it again");
    }
    if (json) {
        // The JSON result names the token, the board, the sensor as hex text and the file, with
        // "loaded" set to true.
        const Json document = {{"token", TokenToJson(token)},
                               {"board", address.board},
                               {"sensor", SensorIdText(address.sensor)},
                               {"file", file},
                               {"loaded", true}};
        std::fputs(JsonText(document).c_str(), output.out);
    } else {
        std::fprintf(output.out, "%s: loaded from %s\n", DescribePlace(place).c_str(),
                     file.c_str());
    }
    return ExitStatus::Ok;
}
