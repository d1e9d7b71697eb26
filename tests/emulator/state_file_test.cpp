// Saving and loading token state, persistence after every change, and refusal of bad files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a directory named after the process id, removed again in TearDown.
class StateFile : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zkv-state-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream is flushed and closed at the end of this statement, before anything
        // reads the file.
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir;
};

// The state mixes non-ASCII name bytes, a nested directory with an empty file, directory 0xFFFE, a
// raised capacity and a used retry counter. The record's bytes count up and wrap at 256. The blank
// and factory states must round-trip as well.
TEST_F(StateFile, RoundTripKeepsEverything) {
    Bytes record(kSensorRecordSize);
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i);
    TokenState state = TokenState::ready(0xFEDCBA98, "\xC8\xEC\xFF",
                                         {{5, {{0x1001, record}, {0x2000, {}}}}, {0xFFFE, {}}});
    state.capacity = 65536;
    state.pins.at(2).triesLeft = 3;
    for (const TokenState& original : {state, TokenState::blank(1), TokenState::factory(0)}) {
        original.save(path("token.json"));
        EXPECT_EQ(TokenState::load(path("token.json")), original);
    }
}

TEST_F(StateFile, SavingReplacesAtomicallyAndLeavesNoTemporaryFiles) {
    TokenState::ready(1).save(path("token.json"));
    TokenState::ready(2).save(path("token.json"));
    EXPECT_EQ(TokenState::load(path("token.json")).id, 2u);
    // Only token.json remains after two saves, so no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // Saving into a directory that does not exist throws rather than failing silently.
    EXPECT_THROW(TokenState::ready(3).save(path("missing/token.json")), std::runtime_error);
}

TEST_F(StateFile, TokenPersistsAfterEveryChangingCommand) {
    VirtualToken token(TokenState::ready(1));
    token.persistTo(path("token.json"));
    TokenClient c(token);
    // A command that changes nothing must not write the file.
    c.getId();
    EXPECT_FALSE(fs::exists(path("token.json")));  // nothing changed yet

    // A wrong try moves the counter from 10 to 9, and that change alone triggers a save.
    EXPECT_EQ(c.verify(2, "wrong").sw, 0x63C9);  // the retry counter is state too
    EXPECT_EQ(TokenState::load(path("token.json")).pins.at(2).triesLeft, 9);

    ASSERT_EQ(c.verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(c.createDirectory(5, levelRules(3)).sw, 0x9000);
    ASSERT_EQ(c.createDataFile(0x1001, 4, levelRules(1)).sw, 0x9000);
    ASSERT_EQ(c.updateBinary(0, hex("01 02 03 04")).sw, 0x9000);
    // After several changing commands the file matches the live state exactly.
    EXPECT_EQ(TokenState::load(path("token.json")), token.state());
}

TEST_F(StateFile, BadFilesAreRefusedWithTheFileAndTheProblem) {
    TokenState::ready(1, "n", {{5, {{0x1001, Bytes(4)}}}}).save(path("good.json"));
    const std::string good = read("good.json");
    // Each bad file is the good save with one substring replaced. If the substring is missing, the
    // case is reported as a failure and the good text is returned unchanged.
    auto replace = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"empty", "", "not valid JSON"},
        {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
        {"array", "[]", "expected an object"},
        {"other format", replace("zkv-virtual-token", "something"), "not a virtual token state"},
        {"newer version", replace("\"version\": 1", "\"version\": 2"), "unsupported version"},
        {"id too long", replace("\"id\": \"00000001\"", "\"id\": \"0000000001\""), "id"},
        {"id not hex", replace("\"id\": \"00000001\"", "\"id\": \"0000000G\""), "not a hex string"},
        {"capacity negative", replace("\"capacity\": 32768", "\"capacity\": -1"), "capacity"},
        {"capacity too big", replace("\"capacity\": 32768", "\"capacity\": 4294967296"),
         "capacity"},
        {"odd hex", replace("\"value\": \"566F73716164726D\"", "\"value\": \"566F7\""),
         "odd number"},
        {"tries above maximum", replace("\"triesLeft\": 10", "\"triesLeft\": 11"), "triesLeft"},
        {"no tries", replace("\"maxTries\": 10", "\"maxTries\": 0"), "maxTries"},
        {"duplicate PIN", replace("\"number\": 2", "\"number\": 1"), "duplicate PIN"},
        {"short rules", replace("\"rules\": \"47", "\"rules\": \"4701\", \"x\": \""), "rules"},
        {"unknown type", replace("\"type\": \"EF\"", "\"type\": \"XF\""), "type"},
        {"file without data", replace("\"data\":", "\"date\":"), "missing \"data\""},
        {"duplicate id", replace("\"id\": \"0005\"", "\"id\": \"0000\""), "duplicate id"},
        {"root not 3F00", replace("\"id\": \"3F00\"", "\"id\": \"3F01\""), "root"},
        {"children not an array", replace("\"children\": []", "\"children\": {}"),
         "expected an array"},
        {"pins missing", replace("\"pins\"", "\"pons\""), "missing \"pins\""},
    };
    // Every refusal must be a runtime_error naming both the file path and the problem.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("bad.json", c.text);
        try {
            TokenState::load(path("bad.json"));
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path("bad.json")), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
    EXPECT_THROW(TokenState::load(path("absent.json")), std::runtime_error);
}

TEST_F(StateFile, DeeplyNestedTreeIsRefused) {
    TokenState state = TokenState::ready(1);
    // Builds kMaxDepth + 1 nested directories below the root, one more level than is allowed. They
    // can all be 0x100 because each sits in a different directory. The pointer stays valid because
    // each push_back goes into the newest child's own, still empty, vector.
    Node* node = &*state.root;
    for (std::size_t level = 0; level <= kMaxDepth; ++level) {
        node->children.push_back(Node::makeDirectory(0x100, {}));
        node = &node->children.back();
    }
    // Saving does not check the depth; only loading refuses it.
    state.save(path("deep.json"));
    EXPECT_THROW(TokenState::load(path("deep.json")), std::runtime_error);
}

}  // namespace
}  // namespace emulator::test
