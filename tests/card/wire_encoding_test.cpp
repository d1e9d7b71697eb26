// The bytes each command puts on the wire, as the virtual token behind pcscd received them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card/apdu.h"
#include "card/card.h"
#include "card/context.h"
#include "tests/card/command_bytes.h"
#include "tests/support/card_connect.h"
#include "tests/support/token_rig.h"

namespace {

using cardtest::Bytes;
using cardtest::concat;
using cardtest::kRoot;

// Eight bytes that appear verbatim in the CREATE DO wire bytes, right after A5 08.
const Bytes kPin = {'V', 'o', 's', 'q', 'a', 'd', 'r', 'm'};

Token::Ocp userPin() {
    return cardtest::userPinObject(kPin);
}

// make builds a fresh command for each run. wire is the exact command the virtual token must
// record, header included.
struct WireCase {
    std::string name;
    std::function<std::unique_ptr<Token::ApduS>()> make;
    Bytes wire;
};

// data256 is static so that the pointer captured by the UpdateBinary lambda stays valid after this
// function returns. The case table is likewise built once.
const std::vector<WireCase>& wireCases() {
    static const Bytes data256(256, 0xA5);
    static const std::vector<WireCase> cases = {
        {"ReadBinary256At0123",
         [] { return std::make_unique<Token::ReadBinaryApdu>(0x0123, 0); },
         {0x00, 0xB0, 0x01, 0x23, 0x00}},
        {"UpdateBinary256",
         [] { return std::make_unique<Token::UpdateBinaryApdu>(0, data256.data(), 0); },
         concat({{0x00, 0xD6, 0x00, 0x00, 0x00}, data256})},
        {"SelectRootDropsLe",
         [] {
             // With an expected length of 0 this SELECT ends after its two data bytes (3F00 sent
             // as 00 3F), with no trailing Le byte.
             return std::make_unique<Token::SelectFileApdu>(
                 Token::SelectParams{0x00, 0x04, 2, kRoot, 0});
         },
         {0x00, 0xA4, 0x00, 0x04, 0x02, 0x00, 0x3F}},
        {"SelectParent",
         [] {
             // No data: Lc is sent as 00, and again no Le byte follows.
             return std::make_unique<Token::SelectFileApdu>(
                 Token::SelectParams{0x03, 0x04, 0, nullptr, 0});
         },
         {0x00, 0xA4, 0x03, 0x04, 0x00}},
        {"DeleteCurrent",
         [] { return std::make_unique<Token::DeleteFileApdu>(); },
         {0x00, 0xE4, 0x00, 0x00}},
        {"ResetAccessRights",
         [] { return std::make_unique<Token::ResetAccessRightsApdu>(0); },
         {0x80, 0x40, 0x00, 0x00}},
        {"CreateDataFile1000Level1",
         [] {
             // Lc 0x38 (56) is the 62 36 header plus 54 content bytes. The content is size 0F 00
             // (15, low byte first), descriptor 01 00, FileId 00 10 and a 0x28-byte (40) rules
             // entry, so 4+4+4+42 = 54.
             return std::make_unique<Token::CreateFileApdu>(
                 Token::FileInfo(0x1000, Token::AccessRules(1), 15));
         },
         concat({{0x00, 0xE0, 0x00, 0x00, 0x38, 0x62, 0x36, 0x80, 0x02, 0x0F, 0x00, 0x82, 0x02,
                  0x01, 0x00, 0x83, 0x02, 0x00, 0x10, 0x86, 0x28, 0x42, 0x00, 0x01, 0x00, 0x00,
                  0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
                 Bytes(16, 0x00),
                 {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}})},
        {"CreateDoEightBytePin", [] { return std::make_unique<Token::CreateDOApdu>(userPin()); },
         concat({{0x00, 0xDA, 0x01, 0x62, 65,   0x80, 0x02, 0x08, 0x00, 0x83,
                  0x02, 0x01, 0x02, 0x85, 0x03, 0x02, 0x01, 0xFF, 0xA5, 0x08},
                 kPin,
                 {0x86, 0x28, 0x47, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00,
                  0x00, 0x01, 0x00, 0x00, 0x00},
                 Bytes(24, 0x00)})},
        {"GetTokenId",
         [] { return std::make_unique<Token::GetTokenIdApdu>(4); },
         {0x00, 0xCA, 0x01, 0x81, 0x04}},
        {"EndOfInitialisation",
         [] { return std::make_unique<Token::ApduS>(0x80, 0x7B, 0, 0); },
         {0x80, 0x7B, 0x00, 0x00}},
    };
    return cases;
}

// One connection carries every case. Each command must leave exactly one exchange in the token's
// journal, with matching bytes and status word.
TEST(Wire, CommandsArriveByteExact) {
    rig::waitForReaders();
    // A ready virtual token with ID 0x01020304 in reader 0; tokens, commands and card are all tied
    // to this test's scope.
    rig::PluggedToken t(0, emulator::TokenState::ready(0x01020304));
    Token::Context context;
    ASSERT_EQ(context.establish(SCARD_SCOPE_USER), SCARD_S_SUCCESS);
    Token::Card card(context.getContext());
    ASSERT_EQ(rig::connectCard(card, 0), SCARD_S_SUCCESS);
    for (const WireCase& c : wireCases()) {
        // Cleared before every case, so journal[0] is this case's command and not a leftover from
        // the previous one.
        t.token().clearJournal();
        const auto command = c.make();
        ASSERT_EQ(command->transmit(card), SCARD_S_SUCCESS) << c.name;
        const auto journal = t.token().journal();
        ASSERT_EQ(journal.size(), 1u) << c.name;
        EXPECT_EQ(journal[0].command, c.wire) << c.name;
        // The status word is rebuilt from the last two recorded response bytes, high byte first:
        // 90 00 gives 0x9000.
        EXPECT_EQ(command->statusWord(),
                  (journal[0].response.end()[-2] << 8) | journal[0].response.end()[-1])
            << c.name;
    }
}

}  // namespace
