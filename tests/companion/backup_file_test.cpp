// Backup files are read strictly: a key given twice is refused, a syntax error is named by
// line and column, a FIFO or other non-regular file is refused without waiting on it, and -
// stands for standard input.

#include "app/companion/backup_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "app/companion/backup_document.h"
#include "app/companion/companion_error.h"
#include "tests/companion/tokenctl_process.h"
#include "tests/support/scratch_folder.h"

namespace companiontest {
namespace {

std::string documentText() {
    TokenImage image;
    image.name = "Цех";
    image.boards.push_back({5, {SensorImage{0x2001, {}, 340, {}}}});
    return JsonText(BackupToJson(image));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(BackupFile, DuplicateKeysAndSyntaxErrorsAreRefusedNamingThePlace) {
    const rig::ScratchFolder folder("tokenctl");
    const std::string& scratch = folder.path();
    const std::string good = documentText();
    const struct {
        const char* name;
        std::string text;
        const char* complaint;
    } cases[] = {
        {"a key twice at the top",
         replaced(good, "\"name\": \"Цех\"", "\"name\": \"Цех\", \"name\": \"Склад\""),
         "the key \"name\" is given twice in one object in the document"},
        {"a key twice in a sensor", replaced(good, "\"size\": 340", "\"size\": 340, \"size\": 400"),
         "the key \"size\" is given twice in one object in \"sensors\""},
        {"a word twice", replaced(good, "\"1\": {", "\"0\": {\"integer\": 5}, \"1\": {"),
         "the key \"0\" is given twice in one object in \"parameters\""},
        {"a comma missing on line 3",
         replaced(good, "\"zkv-token-backup\",", "\"zkv-token-backup\""),
         "parse error at line 3, column"},
        {"cut short", good.substr(0, good.size() / 2), "parse error at line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch + "/backup.json";
        std::ofstream(path) << c.text;
        try {
            LoadBackupFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const CompanionError& e) {
            EXPECT_EQ(e.status(), ExitStatus::File);
            EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        }
    }
    std::ofstream(scratch + "/backup.json") << good;
    EXPECT_EQ(LoadBackupFile(scratch + "/backup.json").name, "Цех");
}

TEST(BackupFile, AFifoIsRefusedWithoutWaitingAndDashIsStandardInput) {
    const rig::ScratchFolder folder("tokenctl");
    const std::string& scratch = folder.path();
    const std::string fifo = scratch + "/fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Through the program: nothing writes to the FIFO, so a read would wait for ever.
    const TokenctlRun restore = RunTokenctl({"restore", fifo, "0"});
    EXPECT_EQ(restore.status, 5);
    EXPECT_NE(restore.err.find("not a regular file"), std::string::npos) << restore.err;

    // Standard input is empty here: read, and refused as no document.
    const TokenctlRun diff = RunTokenctl({"diff", "-", fifo});
    EXPECT_EQ(diff.status, 5);
    EXPECT_NE(diff.err.find("standard input: not a valid JSON document"), std::string::npos)
        << diff.err;
}

}  // namespace
}  // namespace companiontest
