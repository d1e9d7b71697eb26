// The vtoken program serves a state file into a sandbox reader, persists every change and
// pulls out cleanly on SIGTERM.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/emulator/pcsc_client.h"
#include "tests/emulator/token_client.h"
#include "tests/support/process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/token_rig.h"

namespace emulator::test {
namespace {

// vtoken with the given arguments; its stdout and stderr go to `output`.
rig::Command vtoken(const std::vector<std::string>& args, const std::string& output) {
    std::vector<std::string> words{ZKV_VTOKEN_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return rig::Command(words)
        .withOutput(rig::Stream::toFile(output))
        .withErrors(rig::Stream::toFile(output));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    const rig::ScratchFolder scratch("vtoken");
    const std::string state = scratch.file("served.json");
    const std::string log = scratch.file("served.log");
    TokenState::ready(0x00ABCDEF).save(state);
    rig::Process server(vtoken(
        {"serve", "--port", std::to_string(rig::readerPort(reader)), "--state", state}, log));
    rig::waitForCard(reader, true);

    PcscConnection pcsc;
    ASSERT_EQ(pcsc.connect(rig::readerName(reader)), SCARD_S_SUCCESS);
    EXPECT_EQ(pcsc.transmit(hex("00 CA 01 81 04")).answer, hex("EF CD AB 00 90 00"));
    EXPECT_EQ(pcsc.transmit(withLc("00 20 00 02", kProgramUserPin)).answer, hex("90 00"));
    EXPECT_EQ(pcsc.transmit(createBoard(7)).answer, hex("90 00"));
    pcsc.disconnect();

    EXPECT_EQ(server.terminate(std::chrono::seconds(20)), 0);
    rig::waitForCard(reader, false);
    EXPECT_NE(readFile(log).find("serving token 0x00ABCDEF"), std::string::npos) << readFile(log);
    const TokenState saved = TokenState::load(state);
    ASSERT_TRUE(saved.root);
    EXPECT_NE(saved.root->child(7), nullptr);
}

TEST(VtokenServe, BadStateFileIsReportedAndNothingIsServed) {
    const rig::ScratchFolder scratch("vtoken");
    const std::string state = scratch.file("broken.json");
    const std::string log = scratch.file("broken.log");
    std::ofstream(state) << "{\"format\": \"zkv-virtual-token\"";
    rig::Process server(
        vtoken({"serve", "--port", std::to_string(rig::readerPort(7)), "--state", state}, log));
    EXPECT_EQ(server.wait(), 1);
    EXPECT_NE(readFile(log).find("broken.json"), std::string::npos) << readFile(log);
    EXPECT_EQ(readFile(state), "{\"format\": \"zkv-virtual-token\"");
}

}  // namespace
}  // namespace emulator::test
