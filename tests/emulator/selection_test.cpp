// SELECT in all its variants: what becomes current, the listing walk, and failures that keep
// the selection.

#include <gtest/gtest.h>

#include <functional>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// A default-constructed Rules, used where access rules are not under test.
const Rules kOpen;

// Root with directories A (0x0A) and B (0x0B); A holds file 0x1001 and directory 0x0C.
class Selection : public testing::Test {
  protected:
    // The token and client are rebuilt for each test, so no selection or login carries over
    // between tests.
    void SetUp() override {
        TokenState state = TokenState::ready(1);
        Node a = Node::makeDirectory(0x0A, kOpen);
        a.children.push_back(Node::makeDataFile(0x1001, kOpen, hex("01 02 03")));
        a.children.push_back(Node::makeDirectory(0x0C, kOpen));
        state.root->children.push_back(std::move(a));
        state.root->children.push_back(Node::makeDirectory(0x0B, kOpen));
        token = std::make_unique<VirtualToken>(std::move(state));
        client = std::make_unique<TokenClient>(*token);
    }
    // Returns a snapshot of the token's session for checking what is current.
    Session session() const { return token->session(); }

    std::unique_ptr<VirtualToken> token;
    std::unique_ptr<TokenClient> client;
};

// Both descriptions are padded with zeros to the same 56 bytes, a directory's as well as a file's.
TEST_F(Selection, AnswersTheFileDescription) {
    const Answer file = client->selectPath({0x0A, 0x1001});
    ASSERT_EQ(file.sw, 0x9000);
    Bytes expected = hex("62 36 80 02 03 00 82 02 01 00 83 02 01 10 86 28");
    expected.resize(expected.size() + 40, 0);
    EXPECT_EQ(file.data, expected);

    const Answer root = client->selectRoot();
    ASSERT_EQ(root.sw, 0x9000);
    expected =
        hex("62 36 80 02 00 00 82 02 38 00 83 02 00 3F 86 28 43 01 01 00 00 00 00 FF 02 00 00 00 "
            "02 00 00 00");
    expected.resize(expected.size() + 24, 0);
    EXPECT_EQ(root.data, expected);
}

// Selecting a directory makes it current and clears the current file. Selecting a data file sets
// currentFile but leaves the directory as it was.
TEST_F(Selection, DirectoryBecomesCurrentDataFileKeepsItsDirectory) {
    ASSERT_EQ(client->selectChild(0x0A).sw, 0x9000);
    EXPECT_EQ(session().currentDirectory, (Path{0x0A}));
    EXPECT_FALSE(session().currentFile);
    ASSERT_EQ(client->selectChild(0x1001).sw, 0x9000);  // a child of the current directory
    EXPECT_EQ(session().currentDirectory, (Path{0x0A}));
    EXPECT_EQ(session().currentFile, 0x1001);
    ASSERT_EQ(client->selectChild(0x0C).sw, 0x9000);
    EXPECT_EQ(session().currentDirectory, (Path{0x0A, 0x0C}));
    EXPECT_FALSE(session().currentFile);
    ASSERT_EQ(client->selectRoot().sw, 0x9000);  // 3F00 from anywhere
    EXPECT_EQ(session().currentDirectory, Path{});
}

// Each case starts from the root when start is empty, or from start otherwise. It then runs one
// SELECT and checks both the status and the directory current afterwards. Every failing case must
// therefore keep the directory it started from.
TEST_F(Selection, VariantsAndTheirFailures) {
    struct Case {
        const char* what;
        Path start;
        std::function<Answer(TokenClient&)> select;
        std::uint16_t sw;
        Path directoryAfter;
    };
    const std::vector<Case> cases = {
        {"child of the current directory",
         {},
         [](TokenClient& c) { return c.selectChild(0x0B); },
         0x9000,
         {0x0B}},
        {"grandchild is not a child",
         {},
         [](TokenClient& c) { return c.selectChild(0x0C); },
         0x6A82,
         {}},
        {"data file of the current directory",
         {0x0A},
         [](TokenClient& c) { return c.selectDataFile(0x1001); },
         0x9000,
         {0x0A}},
        {"02 04 refuses a directory",
         {0x0A},
         [](TokenClient& c) { return c.selectDataFile(0x0C); },
         0x6A82,
         {0x0A}},
        {"parent", {0x0A, 0x0C}, [](TokenClient& c) { return c.selectParent(); }, 0x9000, {0x0A}},
        {"no parent of the root", {}, [](TokenClient& c) { return c.selectParent(); }, 0x6A82, {}},
        {"path from anywhere",
         {0x0B},
         [](TokenClient& c) {
             return c.selectPath({0x0A, 0x0C});
         },
         0x9000,
         {0x0A, 0x0C}},
        {"path through a data file",
         {0x0B},
         [](TokenClient& c) {
             return c.selectPath({0x0A, 0x1001, 0x0C});
         },
         0x6A82,
         {0x0B}},
        {"path to nothing",
         {0x0B},
         [](TokenClient& c) {
             return c.selectPath({0x0A, 0x0D});
         },
         0x6A82,
         {0x0B}},
        {"odd path length",
         {0x0B},
         [](TokenClient& c) { return c.send("00 A4 08 04 03 0A 00 0C"); },
         0x6700,
         {0x0B}},
        {"one-byte FileId",
         {0x0B},
         [](TokenClient& c) { return c.send("00 A4 00 04 01 0A"); },
         0x6700,
         {0x0B}},
        {"unknown P1 P2",
         {0x0B},
         [](TokenClient& c) { return c.send("00 A4 04 00 02 0A 00"); },
         0x6A86,
         {0x0B}},
        {"first entry of an empty directory",
         {0x0B},
         [](TokenClient& c) { return c.selectFirst(); },
         0x6A82,
         {0x0B}},
        {"next after the last entry",
         {},
         [](TokenClient& c) { return c.selectNext(0x0B); },
         0x6A82,
         {}},
        {"next after an id that is not there",
         {},
         [](TokenClient& c) { return c.selectNext(0x0D); },
         0x6A82,
         {}},
    };
    // ASSERT inside the loop ends the whole test if a case cannot reach its starting point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ((c.start.empty() ? client->selectRoot() : client->selectPath(c.start)).sw,
                  0x9000);
        EXPECT_EQ(c.select(*client).sw, c.sw);
        EXPECT_EQ(session().currentDirectory, c.directoryAfter);
    }
}

// The three ids are created out of numeric order. The listing must return them as created: 0x2005,
// 0x1001, 0x2000.
TEST_F(Selection, ListingFollowsCreationOrderNotIdOrder) {
    ASSERT_EQ(client->verify(2, kProgramUserPin).sw, 0x9000);
    ASSERT_EQ(client->selectChild(0x0B).sw, 0x9000);
    for (std::uint16_t id : {0x2005, 0x1001, 0x2000}) {
        ASSERT_EQ(client->createDataFile(id, 4, kOpen).sw, 0x9000);
    }
    EXPECT_EQ(client->list(), (std::vector<std::uint16_t>{0x2005, 0x1001, 0x2000}));
}

TEST_F(Selection, ListingStepsIntoDirectoriesAndReturnsToTheListedOne) {
    ASSERT_EQ(client->selectChild(0x0A).sw, 0x9000);
    // list() walks A's entries yet leaves A current when it finishes.
    EXPECT_EQ(client->list(), (std::vector<std::uint16_t>{0x1001, 0x0C}));
    EXPECT_EQ(session().currentDirectory, (Path{0x0A}));

    // The first step selects a directory entry: it becomes current until the parent step.
    ASSERT_EQ(client->selectRoot().sw, 0x9000);
    // The root's first entry is the directory 0x0000 that the ready state has, ahead of A, which
    // SetUp appended.
    ASSERT_EQ(fcpId(client->selectFirst().data), 0x0000);
    EXPECT_EQ(session().currentDirectory, (Path{0x0000}));
    // Returns to the root so that the next entry is looked up among the root's children.
    ASSERT_EQ(client->selectParent().sw, 0x9000);
    const Answer next = client->selectNext(0x0000);
    EXPECT_EQ(fcpId(next.data), 0x0A);
    EXPECT_EQ(session().currentDirectory, (Path{0x0A}));
}

TEST_F(Selection, NewSessionStartsAtTheRoot) {
    ASSERT_EQ(client->selectPath({0x0A, 0x1001}).sw, 0x9000);
    // Reset drops the selection back to the root with no current file.
    token->reset();
    EXPECT_EQ(session().currentDirectory, Path{});
    EXPECT_FALSE(session().currentFile);
    // With no current file, READ BINARY is refused with 0x6986.
    EXPECT_EQ(client->readBinary(0, 3).sw, 0x6986);
}

}  // namespace
}  // namespace emulator::test
