#pragma once

// Sends commands to a VirtualToken the way the product builds them (T=0 style: a command with
// data goes out without its Le byte).

#include <cstdint>
#include <ostream>
#include <string>

#include "emulator/access_rules.h"
#include "emulator/virtual_token.h"

namespace emulator {
// Readable failure messages for state comparisons; PIN values are not printed.
void PrintTo(const TokenState& state, std::ostream* out);
}  // namespace emulator

namespace emulator::test {

// "00 A4 00 04" -> bytes; blanks are ignored.
Bytes hex(const std::string& text);

struct Answer {
    Bytes data;
    std::uint16_t sw = 0;
};

class TokenClient {
  public:
    explicit TokenClient(VirtualToken& token) : token_(token) {}

    Answer send(const Bytes& command);
    Answer send(const std::string& hexCommand) { return send(hex(hexCommand)); }

    Answer selectRoot();
    Answer selectChild(std::uint16_t id);  // 00 04 + id
    Answer selectFirst();                  // 00 04, no data
    Answer selectNext(std::uint16_t after);
    Answer selectDataFile(std::uint16_t id);
    Answer selectParent();
    Answer selectPath(const Path& path);
    Answer createDirectory(std::uint16_t id, const Rules& rules);
    Answer createDataFile(std::uint16_t id, std::uint16_t size, const Rules& rules);
    Answer createPin(std::uint8_t number, std::uint8_t option1, const std::string& value);
    Answer deleteCurrent();
    Answer deleteChild(std::uint16_t id);
    Answer readBinary(std::uint16_t offset, std::uint8_t le);
    Answer updateBinary(std::uint16_t offset, const Bytes& data);
    Answer verify(std::uint8_t ref, const std::string& pin);
    Answer verifyStatus(std::uint8_t ref);  // VERIFY without data
    Answer changePin(std::uint8_t ref, const std::string& pin);
    Answer logout();
    Answer getId();
    Answer getFreeMemory();
    Answer startInit();
    Answer endInit();

    // The product's listing walk: first entry, parent after a directory, next after each id.
    std::vector<std::uint16_t> list();

  private:
    VirtualToken& token_;
};

// The rules of protection levels 1 to 4 (rules needing the user PIN).
Rules levelRules(int level);

// The FileId inside a SELECT answer (tag 83), or -1 when the answer has none.
int fcpId(const Bytes& fcp);
bool fcpIsDirectory(const Bytes& fcp);
// The size inside a SELECT answer (tag 80).
int fcpSize(const Bytes& fcp);

std::uint32_t le32(const Bytes& data);

}  // namespace emulator::test
