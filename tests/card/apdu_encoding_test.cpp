/*
 * Checks the byte encoding of each command class against fixed byte sequences, together with the
 * answer capacity each command reserves. It also checks edge rules of the command, answer,
 * access-rule and object classes. The parameterised Encoding suite builds each command through a
 * factory, so every case gets a fresh object, and compares the bytes the command holds with the
 * expected sequence. Answer parsing is fed through CannedSelect, which copies fixed bytes into the
 * answer buffer, so no reader or PC/SC service is involved.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card/apdu.h"
#include "card/card.h"
#include "tests/card/canned_select.h"
#include "tests/card/command_bytes.h"

namespace {

using cardtest::Bytes;
using cardtest::concat;
using cardtest::kRoot;

// Copies the held command bytes into a vector, so gtest can compare and print them whole.
Bytes held(const Token::ApduS& c) {
    return Bytes(c.commandBytes(), c.commandBytes() + c.commandLength());
}

// Shared by the VERIFY, CHANGE REFERENCE DATA and user PIN object cases, whose expected bytes all
// carry these same eight bytes.
const Bytes kPin = {'2', '4', '6', '8', '1', '3', '5', '7'};

// 8 + 8 + 16 + 8 = 40 bytes, the length announced by the 86 28 before it in
// CreateDataFile1000Level1.
Bytes level1Rules() {
    return concat({{0x42, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01},
                   {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
                   Bytes(16, 0x00),
                   {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
}

// Also 40 bytes (8 + 8 + 24), following 86 28 in CreateDoUserPin.
Bytes pinObjectRuleBytes() {
    return concat({{0x47, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF},
                   {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
                   Bytes(24, 0x00)});
}

// In CreateDoUserPin this object's template is 65 bytes, the Lc shown there: 15 bytes before the
// PIN, the 8 PIN bytes, 86 28 and the 40 rule bytes.
Token::Ocp userPin() {
    return cardtest::userPinObject(kPin);
}

// name becomes the gtest test name; capacity is the expected answerLength().
struct EncodingCase {
    std::string name;
    std::function<std::unique_ptr<Token::ApduS>()> make;
    Bytes bytes;
    std::uint32_t capacity;
};

const std::vector<EncodingCase>& encodingCases() {
    // Built once; each byte equals its index, so a reordered or shifted copy shows in the
    // comparison.
    static const Bytes data256 = [] {
        Bytes b(256);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
        return b;
    }();
    // The capacities follow the requested answer plus two status bytes: ReadBinary of 4 reserves 6
    // and ReadBinary of 0 (encoded Le 00) reserves 258. Commands that expect no data reserve only
    // 2.
    static const std::vector<EncodingCase> cases = {
        {"ReadBinary256At0123",
         [] { return std::make_unique<Token::ReadBinaryApdu>(0x0123, 0); },
         {0x00, 0xB0, 0x01, 0x23, 0x00},
         258},
        {"ReadBinary4",
         [] { return std::make_unique<Token::ReadBinaryApdu>(0, 4); },
         {0x00, 0xB0, 0x00, 0x00, 0x04},
         6},
        {"UpdateBinary256",
         [] { return std::make_unique<Token::UpdateBinaryApdu>(0x0100, data256.data(), 0); },
         concat({{0x00, 0xD6, 0x01, 0x00, 0x00}, data256}), 2},
        {"UpdateBinaryWithoutDataSendsZeros",
         [] { return std::make_unique<Token::UpdateBinaryApdu>(0, nullptr, 3); },
         {0x00, 0xD6, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00},
         2},
        {"SelectRoot",
         [] {
             return std::make_unique<Token::SelectFileApdu>(
                 Token::SelectParams{0x00, 0x04, 2, kRoot, 0});
         },
         {0x00, 0xA4, 0x00, 0x04, 0x02, 0x00, 0x3F, 0x00},
         258},
        {"SelectParent",
         [] {
             // Five bytes with no data field, yet it reserves 258 like the root select.
             return std::make_unique<Token::SelectFileApdu>(
                 Token::SelectParams{0x03, 0x04, 0, nullptr, 0});
         },
         {0x00, 0xA4, 0x03, 0x04, 0x00},
         258},
        {"DeleteCurrent",
         [] { return std::make_unique<Token::DeleteFileApdu>(); },
         {0x00, 0xE4, 0x00, 0x00},
         2},
        {"DeleteNamed",
         [] { return std::make_unique<Token::DeleteFileApdu>(0x1000); },
         {0x00, 0xE4, 0x00, 0x00, 0x02, 0x00, 0x10},
         2},
        {"ResetAccessRights",
         [] { return std::make_unique<Token::ResetAccessRightsApdu>(0); },
         {0x80, 0x40, 0x00, 0x00},
         2},
        {"VerifyUser", [] { return std::make_unique<Token::VerifyApdu>(2, kPin.data(), 8, 0); },
         concat({{0x00, 0x20, 0x00, 0x02, 0x08}, kPin}), 2},
        {"ChangeReferenceData",
         [] { return std::make_unique<Token::ChangeReferenceDataApdu>(1, kPin.data(), 8); },
         concat({{0x00, 0x24, 0x01, 0x01, 0x08}, kPin}), 2},
        {"GetTokenId",
         [] { return std::make_unique<Token::GetTokenIdApdu>(4); },
         {0x00, 0xCA, 0x01, 0x81, 0x04},
         6},
        {"GetTokenFreemem",
         [] { return std::make_unique<Token::GetTokenFreememApdu>(4); },
         {0x00, 0xCA, 0x01, 0x8A, 0x04},
         6},
        {"PutData",
         [] {
             // Default-constructed and filled by set; without set it holds no bytes, as
             // FreshCommandHasNoBytes checks.
             auto c = std::make_unique<Token::PutDataApdu>();
             c->set(0x01, 0x23, 2, kRoot);
             return c;
         },
         {0x00, 0xDA, 0x01, 0x23, 0x02, 0x00, 0x3F},
         2},
        {"CreateDataFile1000Level1",
         [] {
             // Lc 0x38 = 56 covers 62 36 and 54 template bytes: three four-byte entries, 86 28 and
             // 40 rule bytes. The size 15 shows as 0F 00 and the ID 0x1000 as 00 10.
             return std::make_unique<Token::CreateFileApdu>(
                 Token::FileInfo(0x1000, Token::AccessRules(1), 15));
         },
         concat({{0x00, 0xE0, 0x00, 0x00, 0x38, 0x62, 0x36, 0x80, 0x02, 0x0F, 0x00,
                  0x82, 0x02, 0x01, 0x00, 0x83, 0x02, 0x00, 0x10, 0x86, 0x28},
                 level1Rules()}),
         2},
        {"CreateDirectory",
         [] {
             // The same 56-byte layout with size 00 00 and ID 01 00. The 40 rule bytes are written
             // inline and begin with the mask 0x43 that level 3 gives in FromProtectionLevel.
             return std::make_unique<Token::CreateFileApdu>(
                 Token::FileInfo(0x0001, Token::AccessRules(3)));
         },
         concat({{0x00, 0xE0, 0x00, 0x00, 0x38, 0x62, 0x36, 0x80, 0x02, 0x00, 0x00, 0x82, 0x02,
                  0x38, 0x00, 0x83, 0x02, 0x01, 0x00, 0x86, 0x28, 0x43, 0x01, 0x01, 0x00, 0x00,
                  0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
                 Bytes(16, 0x00),
                 {0x02, 0x00, 0x00, 0x00},
                 Bytes(4, 0x00)}),
         2},
        {"CreateDoUserPin", [] { return std::make_unique<Token::CreateDOApdu>(userPin()); },
         concat({{0x00, 0xDA, 0x01, 0x62, 65},
                 {0x80, 0x02, 0x08, 0x00, 0x83, 0x02, 0x01, 0x02, 0x85, 0x03, 0x02, 0x01, 0xFF,
                  0xA5, 0x08},
                 kPin,
                 {0x86, 0x28},
                 pinObjectRuleBytes()}),
         2},
        {"StartOfInitialisation",
         [] { return std::make_unique<Token::ApduS>(0x80, 0x7A, 0, 0); },
         {0x80, 0x7A, 0x00, 0x00},
         2},
    };
    return cases;
}

class Encoding : public ::testing::TestWithParam<EncodingCase> {};

// answerLength() is checked as well as the bytes, since it sets the buffer a transmit may fill.
TEST_P(Encoding, BytesAndAnswerCapacity) {
    const auto command = GetParam().make();
    EXPECT_EQ(held(*command), GetParam().bytes);
    EXPECT_EQ(command->answerLength(), GetParam().capacity);
}

// gtest requires parameter names to be unique and made of letters, digits and underscores, which
// each case name must keep.
INSTANTIATE_TEST_SUITE_P(Commands, Encoding, ::testing::ValuesIn(encodingCases()),
                         [](const auto& info) { return info.param.name; });

// An empty command still reserves 2 answer bytes for the status word.
TEST(Command, FreshCommandHasNoBytes) {
    const Token::ApduS empty;
    EXPECT_EQ(empty.commandLength(), 0u);
    EXPECT_EQ(empty.answerLength(), 2u);
    EXPECT_EQ(Token::PutDataApdu().commandLength(), 0u);
}

TEST(Command, CreateDoTemplateMustFitTheDataField) {
    // Template = 57 bytes + value: a 199-byte value fills the 256 bytes (Lc 00), 200 cannot go.
    for (const auto& [valueLength, fits] : {std::pair{199, true}, std::pair{200, false}}) {
        const Bytes value(valueLength, 0x5A);
        Token::Ocp ocp(2, 1, Token::AccessRules(), 2, 1, 0xFF);
        ocp.setValue(value.data(), static_cast<std::uint16_t>(value.size()));
        Token::CreateDOApdu command(ocp);
        if (fits) {
            // 4 header bytes, one Lc byte and 256 data bytes make 261.
            ASSERT_EQ(command.commandLength(), 4u + 1u + 256u);
            EXPECT_EQ(command.commandBytes()[4], 0x00);
        } else {
            // A template that cannot fit leaves the command empty rather than cut short.
            EXPECT_EQ(command.commandLength(), 0u) << valueLength;
        }
    }
}

// Answers shorter than two bytes give status 0 and length 0; a five-byte answer gives status 9000
// and 5 − 2 = 3 data bytes.
TEST(Answer, StatusWordAndLengthNeverReadOutsideTheAnswer) {
    struct Case {
        Bytes answer;
        std::uint16_t statusWord;
        std::uint32_t length;
    };
    const Case cases[] = {
        {{}, 0x0000, 0},
        {{0x90}, 0x0000, 0},
        {{0x6A, 0x82}, 0x6A82, 0},
        {{0x01, 0x02, 0x03, 0x90, 0x00}, 0x9000, 3},
    };
    // CannedSelect's transmit never uses the card, so an unconnected one is enough.
    Token::Card unconnected(0);
    for (const Case& c : cases) {
        cardtest::CannedSelect select(c.answer);
        ASSERT_EQ(select.transmit(unconnected), SCARD_S_SUCCESS);
        EXPECT_EQ(select.statusWord(), c.statusWord) << c.answer.size();
        EXPECT_EQ(select.responseLength(), c.length) << c.answer.size();
    }
}

TEST(AccessRules, FromProtectionLevel) {
    const std::pair<int, std::uint8_t> levels[] = {{0, 0x00}, {1, 0x42}, {2, 0x43},
                                                   {3, 0x43}, {4, 0x46}, {5, 0x00}};
    for (const auto& [level, mask] : levels) {
        const Token::AccessRules rules(level);
        EXPECT_EQ(rules.mask, mask) << level;
        for (unsigned i = 0; i < Token::AccessRules::kCount; ++i) {
            // Bit i of the mask decides rule i: level 1 gives 0x42, so only rules 1 and 6 carry
            // condition 1 and argument 2.
            const bool present = (mask >> i) & 1;
            EXPECT_EQ(rules.rules[i].condition, present ? 0x01 : 0x00) << level << " " << i;
            EXPECT_EQ(rules.rules[i].argument, present ? 2u : 0u) << level << " " << i;
        }
    }
}

TEST(AccessRules, SetRuleAndClear) {
    Token::AccessRules rules(3);
    const auto before = rules.encode();
    const Token::AccessRule never{0xFF, 0};
    // Index 7 is refused with or without a rule, and the encoding stays as it was.
    EXPECT_FALSE(rules.setRule(7, &never));
    EXPECT_FALSE(rules.setRule(7, nullptr));
    EXPECT_EQ(rules.encode(), before);

    // Clearing rule 1 of level 3 drops bit 1: 0x43 becomes 0x41.
    EXPECT_TRUE(rules.setRule(1, nullptr));
    EXPECT_EQ(rules.mask, 0x41);
    EXPECT_EQ(rules.rules[1].condition, 0x00);
    EXPECT_EQ(rules.rules[1].argument, 0u);

    const Token::AccessRule big{0x01, 0x11223344};
    EXPECT_TRUE(rules.setRule(6, &big));
    // Byte 8 + 4 × 6 = 32 holds 0x44 and byte 35 holds 0x11.
    EXPECT_EQ(rules.encode()[8 + 4 * 6], 0x44);
    EXPECT_EQ(rules.encode()[8 + 4 * 6 + 3], 0x11);

    rules.clear();
    EXPECT_EQ(rules.mask, 0x00);
    EXPECT_EQ(rules.rules[0].condition, 0x01);  // clear keeps the rules themselves
}

TEST(Ocp, ValueIsCopiedAndDroppedWithoutBytes) {
    Bytes pin = kPin;
    Token::Ocp ocp(2, 1, Token::AccessRules(), 2, 1, 0xFF);
    ocp.setValue(pin.data(), 8);
    // Changing the source after setValue leaves the object's value unchanged.
    pin[0] = 'X';
    ASSERT_NE(ocp.value, nullptr);
    EXPECT_EQ(ocp.value[0], '2');

    ocp.setValue(nullptr, 8);
    EXPECT_EQ(ocp.value, nullptr);
    EXPECT_EQ(ocp.valueLength, 8);
    // Without a value the template has no A5 entry: 80, 83, 85 and 86 only.
    const Bytes encoded = ocp.encode();
    // 4 + 4 + 5 + 42 = 55 bytes; the 42 are 86 28 and the 40 rule bytes, starting at index 13
    // right after the 80, 83 and 85 entries.
    EXPECT_EQ(encoded.size(), 4u + 4u + 5u + 42u);
    EXPECT_EQ(encoded[13], 0x86);
}

}  // namespace
