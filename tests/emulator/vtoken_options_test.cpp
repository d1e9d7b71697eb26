// The vtoken command line and the UTF-8 to Windows-1251 conversion of token names.

#include "emulator/vtoken_options.h"

#include <gtest/gtest.h>

#include "emulator/cp1251.h"
#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

TEST(Cp1251, ConvertsCyrillicAndRefusesWhatItCannotHold) {
    EXPECT_EQ(utf8ToCp1251("\xD0\xA2\xD0\xBE\xD0\xBA\xD0\xB5\xD0\xBD 1"),
              "\xD2\xEE\xEA\xE5\xED 1");                                      // "Токен 1"
    EXPECT_EQ(utf8ToCp1251("\xD0\x81\xD1\x91\xE2\x84\x96"), "\xA8\xB8\xB9");  // Ё ё №
    EXPECT_EQ(utf8ToCp1251(""), "");
    EXPECT_FALSE(utf8ToCp1251("\xE4\xB8\xAD"));  // a CJK character
    EXPECT_FALSE(utf8ToCp1251("\xD0"));          // cut short
    EXPECT_FALSE(utf8ToCp1251("\xC0\xAF"));      // overlong
    EXPECT_FALSE(utf8ToCp1251("\xFF"));
}

TEST(VtokenOptions, Create) {
    const auto command =
        parseVtokenArguments({"create", "ready", "t.json", "--id", "0x0A0B0C0D", "--name",
                              "\xD0\xA2", "--board", "5:0x1001,8192", "--board", "0x10"});
    const auto& create = std::get<CreateCommand>(command);
    EXPECT_EQ(create.kind, "ready");
    EXPECT_EQ(create.file, "t.json");
    EXPECT_EQ(create.id, 0x0A0B0C0Du);
    EXPECT_EQ(create.name, "\xD2");
    ASSERT_EQ(create.boards.size(), 2u);
    EXPECT_EQ(create.boards.at(5).size(), 2u);
    EXPECT_EQ(create.boards.at(5).at(0x2000), Bytes(kSensorRecordSize, 0));
    EXPECT_TRUE(create.boards.at(0x10).empty());
}

TEST(VtokenOptions, ParamsFillSensorsGivenEarlierAndMoistureTableIsAFlag) {
    const auto command =
        parseVtokenArguments({"create", "ready", "t.json", "--board", "7:0x2000,0x2001", "--params",
                              "7:0x2001:4=90", "--params", "0x7:8192:29=1.5", "--moisture-table"});
    const auto& create = std::get<CreateCommand>(command);
    EXPECT_TRUE(create.moistureTable);
    Bytes expected(kSensorRecordSize, 0);
    expected[16] = 90;
    EXPECT_EQ(create.boards.at(7).at(0x2001), expected);
    expected[16] = 0;
    expected[118] = 0xC0;
    expected[119] = 0x3F;
    EXPECT_EQ(create.boards.at(7).at(0x2000), expected);
    EXPECT_FALSE(
        std::get<CreateCommand>(parseVtokenArguments({"create", "ready", "t.json"})).moistureTable);
}

TEST(VtokenOptions, Serve) {
    const auto command = parseVtokenArguments(
        {"serve", "--port", "35963", "--state", "a.json", "--port", "0x8C7C", "--state", "b.json"});
    const auto& serve = std::get<ServeCommand>(command);
    ASSERT_EQ(serve.tokens.size(), 2u);
    EXPECT_EQ(serve.tokens[0].port, 35963);
    EXPECT_EQ(serve.tokens[1].port, 0x8C7C);
    EXPECT_EQ(serve.tokens[1].file, "b.json");
    EXPECT_EQ(serve.delayMs, 0);
    const auto slow =
        parseVtokenArguments({"serve", "--delay-ms", "5", "--port", "35963", "--state", "a.json"});
    EXPECT_EQ(std::get<ServeCommand>(slow).delayMs, 5);
}

TEST(VtokenOptions, BadArgumentsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"destroy"},
        {"create"},
        {"create", "shiny", "t.json"},
        {"create", "blank", "t.json", "--name", "x"},
        {"create", "ready", "t.json", "--id"},
        {"serve", "--delay-ms", "-1", "--port", "1", "--state", "a.json"},
        {"serve", "--delay-ms", "10001", "--port", "1", "--state", "a.json"},
        {"create", "ready", "t.json", "--id", "1FFFFFFFF"},
        {"create", "ready", "t.json", "--id", "xyz"},
        {"create", "ready", "t.json", "--board", "70000"},
        {"create", "ready", "t.json", "--board", "5:"},
        {"create", "ready", "t.json", "--board", "5:1,1"},
        {"create", "ready", "t.json", "--board", "5", "--board", "5"},
        {"create", "ready", "t.json", "--name", "\xE4\xB8\xAD"},
        {"create", "ready", "t.json", "--name", std::string(256, 'a')},
        {"create", "ready", "t.json", "--colour"},
        {"create", "ready", "t.json", "--params", "7:0x2000:4=1"},
        {"create", "ready", "t.json", "--board", "7:0x2000", "--params", "7:0x2001:4=1"},
        {"create", "ready", "t.json", "--board", "7:0x2000", "--params", "7:0x2000"},
        {"create", "ready", "t.json", "--board", "7:0x2000", "--params", "7:0x2000:4=1.5"},
        {"create", "ready", "t.json", "--board", "7:0x2000", "--params", "7:0x2000:"},
        {"create", "ready", "t.json", "--params"},
        {"create", "ready", "t.json", "--params", "7:0x2000:4=1", "--board", "7:0x2000"},
        {"create", "factory", "t.json", "--moisture-table"},
        {"create", "blank", "t.json", "--params", "7:0x2000:4=1"},
        {"serve"},
        {"serve", "--port", "1"},
        {"serve", "--port", "1", "--port", "2"},
        {"serve", "--state", "a.json"},
        {"serve", "--port", "65536", "--state", "a.json"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_THROW(parseVtokenArguments(args), std::invalid_argument);
    }
}

}  // namespace
}  // namespace emulator::test
