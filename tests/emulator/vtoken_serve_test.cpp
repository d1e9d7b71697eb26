// The vtoken program serves a state file into a sandbox reader, persists every change and
// pulls out cleanly on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/emulator/pcsc_client.h"
#include "tests/emulator/token_client.h"
#include "tests/support/token_rig.h"

namespace emulator::test {
namespace {

// Runs vtoken with the given arguments; its stdout and stderr go to `output`.
pid_t startVtoken(const std::vector<std::string>& args, const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>(ZKV_VTOKEN_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZKV_VTOKEN_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string scratch(const std::string& name) {
    const char* dir = std::getenv("ZKV_SANDBOX_DIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

Bytes withLc(const std::string& header, const std::string& data) {
    Bytes out = hex(header);
    out.push_back(static_cast<std::uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// CREATE FILE of a board directory, as the product sends it.
Bytes createBoard(std::uint16_t id) {
    Bytes fcp = hex("62 36 80 02 00 00 82 02 38 00 83 02");
    fcp.push_back(static_cast<std::uint8_t>(id));
    fcp.push_back(static_cast<std::uint8_t>(id >> 8));
    fcp.insert(fcp.end(), {0x86, 0x28});
    const Bytes rules = levelRules(3).encode();
    fcp.insert(fcp.end(), rules.begin(), rules.end());
    fcp.resize(fcp.size() + 4, 0);
    Bytes command = hex("00 E0 00 00");
    command.push_back(static_cast<std::uint8_t>(fcp.size()));
    command.insert(command.end(), fcp.begin(), fcp.end());
    return command;
}

TEST(VtokenServe, ServesPersistsAndStopsOnSigterm) {
    const int reader = 6;
    const std::string state = scratch("served.json");
    const std::string log = scratch("served.log");
    TokenState::ready(0x00ABCDEF).save(state);
    const pid_t pid = startVtoken(
        {"serve", "--port", std::to_string(rig::readerPort(reader)), "--state", state}, log);
    rig::waitForCard(reader, true);

    PcscConnection pcsc;
    ASSERT_EQ(pcsc.connect(rig::readerName(reader)), SCARD_S_SUCCESS);
    EXPECT_EQ(pcsc.transmit(hex("00 CA 01 81 04")).answer, hex("EF CD AB 00 90 00"));
    EXPECT_EQ(pcsc.transmit(withLc("00 20 00 02", kProgramUserPin)).answer, hex("90 00"));
    EXPECT_EQ(pcsc.transmit(createBoard(7)).answer, hex("90 00"));
    pcsc.disconnect();

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(waitExit(pid), 0);
    rig::waitForCard(reader, false);
    EXPECT_NE(readFile(log).find("serving token 0x00ABCDEF"), std::string::npos) << readFile(log);
    const TokenState saved = TokenState::load(state);
    ASSERT_TRUE(saved.root);
    EXPECT_NE(saved.root->child(7), nullptr);
}

TEST(VtokenServe, BadStateFileIsReportedAndNothingIsServed) {
    const std::string state = scratch("broken.json");
    const std::string log = scratch("broken.log");
    std::ofstream(state) << "{\"format\": \"zkv-virtual-token\"";
    const pid_t pid =
        startVtoken({"serve", "--port", std::to_string(rig::readerPort(7)), "--state", state}, log);
    EXPECT_EQ(waitExit(pid), 1);
    EXPECT_NE(readFile(log).find("broken.json"), std::string::npos) << readFile(log);
    EXPECT_EQ(readFile(state), "{\"format\": \"zkv-virtual-token\"");
}

}  // namespace
}  // namespace emulator::test
