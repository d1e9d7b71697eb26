// list, show, the store's diagnostics, and INI export/import through the real program.

#include <nlohmann/json.hpp>

#include "sensors/records/ini_record.h"
#include "tests/companion/companion_fixture.h"

namespace companiontest {
namespace {

// Runs list, show and the INI export and import through the real program. The first test lists a
// formatted token and a blank one as JSON, then shows one sensor. With --verbose, the store's
// lines reach standard error while standard output stays one JSON document. The second test checks
// how factory tokens are listed and how many PIN tries listing spends. The third test moves one
// sensor through an INI file.
TEST_F(CompanionTest, ListAndShowPrintOneJsonDocumentAndTheStoreLinesOnlyWhenVerbose) {
    plug(0, SourceState(0x00000090));
    plug(1, emulator::TokenState::blank(0x00000091));

    const TokenctlRun list = RunTokenctl({"list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    // Without --verbose nothing reaches standard error.
    EXPECT_EQ(list.err, "");
    const nlohmann::json tokens = nlohmann::json::parse(list.out);
    ASSERT_EQ(tokens.size(), 2u) << list.out;
    EXPECT_EQ(tokens[0]["id"], "0x00000090");
    EXPECT_EQ(tokens[0]["name"], kSourceName);
    EXPECT_GT(tokens[0]["freeMemory"].get<int>(), 0);
    EXPECT_EQ(tokens[1]["id"], "0x00000091");  // never formatted, yet its ID and name are read

    const TokenctlRun show =
        RunTokenctl({"--verbose", "show", "--json", "0", "--board", "5", "--sensor", "2000"});
    ASSERT_EQ(show.status, 0) << show.err;
    // "Logging out" is one of the store's lines, and it appears only because of --verbose.
    EXPECT_NE(show.err.find("Logging out"), std::string::npos) << show.err;
    const nlohmann::json token = nlohmann::json::parse(show.out);
    ASSERT_EQ(token["boards"].size(), 1u) << show.out;
    const nlohmann::json& sensor = token["boards"][0]["sensors"][0];
    EXPECT_EQ(sensor["id"], "0x2000");
    // Parameters are keyed by word number. A flag shows as text, the float in word 29 (set to 0.1
    // by SampleRecord) shows as its bits, and word 64 shows as the most negative 32-bit integer.
    EXPECT_EQ(sensor["parameters"]["2"]["text"], "on");
    EXPECT_EQ(sensor["parameters"]["29"]["bits"], "3DCCCCCD");
    EXPECT_EQ(sensor["parameters"]["64"]["integer"], -2147483648LL);
}

TEST_F(CompanionTest, ListMarksATokenThisProgramCannotLogInToAsNotFormatted) {
    plug(0, SourceState(0x00000160));
    rig::PluggedToken& factory = plug(1, emulator::TokenState::factory(0x00000161));
    emulator::TokenState worn = emulator::TokenState::factory(0x00000162);
    // A factory token whose user PIN has only two tries left.
    worn.pins.at(emulator::kUserPin).triesLeft = 2;
    rig::PluggedToken& almostBlocked = plug(2, worn);

    const TokenctlRun list = RunTokenctl({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 3u) << list.out;
    EXPECT_NE(lines[0].find("bytes free"), std::string::npos) << lines[0];
    for (int k = 1; k <= 2; ++k) {
        EXPECT_NE(lines[k].find("not formatted by this program"), std::string::npos) << lines[k];
    }
    // One try spent where enough are left, none where the last ones are.
    EXPECT_EQ(factory.token().state().pins.at(emulator::kUserPin).triesLeft,
              emulator::kMaxPinTries - 1);
    EXPECT_EQ(almostBlocked.token().state().pins.at(emulator::kUserPin).triesLeft, 2);

    // The JSON listing marks the same difference with the formatted field.
    const nlohmann::json tokens = nlohmann::json::parse(RunTokenctl({"list", "--json"}).out);
    EXPECT_EQ(tokens[0]["formatted"], true);
    EXPECT_EQ(tokens[1]["formatted"], false);
}

TEST_F(CompanionTest, IniExportThenImportCarriesASensorByTheParameterFileRules) {
    plug(0, SourceState(0x000000A0));
    rig::PluggedToken& target =
        plug(1, emulator::TokenState::ready(0x000000A1, "", {{kBoard, {}}}));
    const std::string ini = file("sensor.ini");

    const TokenctlRun exported = RunTokenctl({"export-ini", "0", "5", "1001", ini});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The sensor ID is accepted with or without 0x, as the export above used 1001.
    const TokenctlRun imported = RunTokenctl({"import-ini", ini, "1", "5", "0x1001"});
    ASSERT_EQ(imported.status, 0) << imported.err;

    // What a parameter file keeps of the record (words 1, 3 and 19 are not loaded, floats go
    // through their decimal text).
    SensorRecord expected;
    // The expected bytes come from loading the same INI file in this process. The check therefore
    // follows the INI rules rather than the source record.
    ASSERT_TRUE(LoadRecordFromIniFile(ini, expected));
    EXPECT_EQ(expected.intWord(4), SampleRecord(1).intWord(4));
    EXPECT_EQ(target.token().fileContents({kBoard, 0x1001}), BytesOf(expected));

    // A missing INI file ends with status 5.
    const TokenctlRun missing = RunTokenctl({"import-ini", file("none.ini"), "1", "5", "1001"});
    EXPECT_EQ(missing.status, 5);
}

}  // namespace
}  // namespace companiontest
