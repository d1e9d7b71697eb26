// export-ini and import-ini: one sensor's record to and from a parameter INI file, by the
// same rules as the windows.

#include "app/companion/commands.h"
#include "app/companion/token_reader.h"
#include "app/companion/token_writer.h"
#include "sensors/ini_record.h"

ExitStatus RunExportIni(const SensorAddress& address, const std::string& file,
                        const CommandOutput& output) {
    TokenRef token = TokenRef::resolve(address.token);
    const SensorRecord record = token.onToken(
        [&] { return RecordOfFile(ReadSensorFile(token, address.board, address.sensor)); });
    if (!SaveRecordToIniFile(file, record)) {
        throw CompanionError(ExitStatus::File, file + ": cannot write the INI file");
    }
    std::fprintf(output.out, "%s: saved to %s\n",
                 DescribePlace(token.place(address.board, address.sensor)).c_str(), file.c_str());
    return ExitStatus::Ok;
}

ExitStatus RunImportIni(const std::string& file, const SensorAddress& address,
                        const CommandOutput& output) {
    if (!IsValidSensorId(address.sensor)) {
        throw CompanionError(ExitStatus::Usage, SensorIdText(address.sensor) +
                                                    " is none of the sensor IDs 1001 and 2000 "
                                                    "to 200F");
    }
    SensorImage sensor{address.sensor, {}};
    if (!LoadRecordFromIniFile(file, sensor.record)) {
        throw CompanionError(ExitStatus::File,
                             file + ": cannot read it, or it has no section \"Parameters\"");
    }
    TokenRef token = TokenRef::resolve(address.token);
    const TokenPlace place = token.place(address.board, address.sensor);
    const auto attempt = [&] { return WriteAndReadBack(token, address.board, sensor); };
    if (!token.onToken(attempt) && !token.onToken(attempt)) {
        throw CompanionError(ExitStatus::Verification, place,
                             "the record read back differs from the file, also after writing "
                             "it again");
    }
    std::fprintf(output.out, "%s: loaded from %s\n", DescribePlace(place).c_str(), file.c_str());
    return ExitStatus::Ok;
}
