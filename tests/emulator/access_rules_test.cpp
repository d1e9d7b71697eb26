// The access rules the token enforces: which rule guards which command, and how a rule is read.

#include <gtest/gtest.h>

#include <functional>

#include "tests/emulator/token_client.h"

namespace emulator::test {
namespace {

// Each case fills only slot 0 of a fresh Rules and asks allows(0, verified), where verified is the
// set of PIN numbers already checked. Mask bit 0x01 marks slot 0 as present. With mask 0 the slot
// is ignored and access is allowed, even though its condition is kConditionNever.
TEST(Rules, ConditionsAndMask) {
    struct Case {
        const char* what;
        std::uint8_t mask;
        std::uint8_t condition;
        // The argument is 32 bits wide. The case with 0x102 shows it is not cut to its low byte:
        // PIN 2 being verified does not satisfy a rule naming 0x102.
        std::uint32_t argument;
        std::set<std::uint8_t> verified;
        bool allowed;
    };
    // A condition the rules do not know, such as 0x42, denies access even when every PIN is
    // verified, just as kConditionNever does.
    const std::vector<Case> cases = {
        {"absent rule allows", 0x00, kConditionNever, 0, {}, true},
        {"always", 0x01, kConditionAlways, 0, {}, true},
        {"PIN verified", 0x01, kConditionPin, 2, {2}, true},
        {"other PIN verified", 0x01, kConditionPin, 2, {1}, false},
        {"PIN not verified", 0x01, kConditionPin, 2, {}, false},
        {"PIN number beyond a byte", 0x01, kConditionPin, 0x102, {2}, false},
        {"never", 0x01, kConditionNever, 0, {1, 2}, false},
        {"unknown condition", 0x01, 0x42, 0, {1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Rules per case keeps slots set by an earlier case from leaking into the next one.
        Rules rules;
        rules.mask = c.mask;
        rules.conditions[0] = c.condition;
        rules.arguments[0] = c.argument;
        EXPECT_EQ(rules.allows(0, c.verified), c.allowed);
    }
}

TEST(Rules, EncodingRoundTripsAndDropsMaskBit7) {
    const Rules rules = Rules::systemDirectory();
    EXPECT_EQ(rules.encode(), hex("43 01 01 00 00 00 00 FF 02 00 00 00 02 00 00 00 00000000 "
                                  "00000000 00000000 00000000 00000000"));
    EXPECT_EQ(Rules::decode(rules.encode().data()), rules);
    Bytes withBit7 = rules.encode();
    withBit7[0] |= 0x80;
    EXPECT_EQ(Rules::decode(withBit7.data()).mask, 0x43);
}

// The login a case runs under: no PIN verified, PIN 2 verified (User) or PIN 1 verified (Admin),
// as the loop below sets up.
enum class Login { None, User, Admin };

// One command and the status word expected under each of the three logins, in the order None,
// User, Admin.
struct Case {
    const char* what;
    std::function<Answer(TokenClient&)> operation;
    std::uint16_t none, user, admin;  // status word per login
};

// The ready token has a name, so the name file at {0, 0, 0x1000} exists. It also has board 5
// holding sensor 0x1001 with a full record, and an empty board 6. These cover both the empty and
// the non-empty board deletes below.
TEST(AccessRules, ProductLayoutFollowsTheRuleMapping) {
    const Bytes record(kSensorRecordSize, 1);
    const TokenState ready = TokenState::ready(1, "N", {{5, {{0x1001, record}}}, {6, {}}});
    // Wraps an operation so that it first selects the path, or the root when the path is empty. A
    // failing select returns its own answer, so a refused or missing select shows up in the
    // expected status word instead of running the operation.
    auto at = [](Path path, std::function<Answer(TokenClient&)> op) {
        return [path, op](TokenClient& c) {
            const Answer selected = path.empty() ? c.selectRoot() : c.selectPath(path);
            if (selected.sw != 0x9000) return selected;
            return op(c);
        };
    };
    // Captured by reference in the write cases; it outlives the whole loop.
    const Bytes two{1, 2};
    // The table shows that an administrator login does not satisfy user-level rules: admin gets
    // 0x6982 where user gets 0x9000. Only the administrator may change PINs. Deleting a board that
    // holds a sensor passes the rights check for the user but is still refused with 0x6985. The
    // root cannot be deleted under any login.
    const std::vector<Case> cases = {
        {"read name file", at({0, 0, 0x1000}, [](TokenClient& c) { return c.readBinary(0, 6); }),
         0x9000, 0x9000, 0x9000},
        {"write name file",
         at({0, 0, 0x1000}, [&](TokenClient& c) { return c.updateBinary(0, two); }), 0x6982, 0x9000,
         0x6982},
        {"delete name file", at({0, 0, 0x1000}, [](TokenClient& c) { return c.deleteCurrent(); }),
         0x6982, 0x9000, 0x6982},
        {"read sensor", at({5, 0x1001}, [](TokenClient& c) { return c.readBinary(0, 0); }), 0x9000,
         0x9000, 0x9000},
        {"write sensor", at({5, 0x1001}, [&](TokenClient& c) { return c.updateBinary(0, two); }),
         0x6982, 0x9000, 0x6982},
        {"delete sensor by id", at({5}, [](TokenClient& c) { return c.deleteChild(0x1001); }),
         0x6982, 0x9000, 0x6982},
        {"create sensor in board",
         at({5}, [](TokenClient& c) { return c.createDataFile(0x2000, 340, levelRules(1)); }),
         0x6982, 0x9000, 0x6982},
        {"create board", at({}, [](TokenClient& c) { return c.createDirectory(7, levelRules(3)); }),
         0x6982, 0x9000, 0x6982},
        {"delete empty board", at({6}, [](TokenClient& c) { return c.deleteCurrent(); }), 0x6982,
         0x9000, 0x6982},
        {"delete board that holds a sensor",
         at({5}, [](TokenClient& c) { return c.deleteCurrent(); }), 0x6982, 0x6985, 0x6982},
        {"list boards", at({}, [](TokenClient& c) { return c.selectFirst(); }), 0x9000, 0x9000,
         0x9000},
        {"delete system directory", at({}, [](TokenClient& c) { return c.deleteChild(0x0000); }),
         0x6982, 0x6982, 0x6982},
        {"delete root", at({}, [](TokenClient& c) { return c.deleteCurrent(); }), 0x6985, 0x6985,
         0x6985},
        {"change user PIN", [](TokenClient& c) { return c.changePin(2, "12345678"); }, 0x6982,
         0x6982, 0x9000},
        {"change admin PIN", [](TokenClient& c) { return c.changePin(1, "12345678"); }, 0x6982,
         0x6982, 0x9000},
        {"create PIN object in root",
         at({}, [](TokenClient& c) { return c.createPin(3, 3, "1234"); }), 0x6982, 0x9000, 0x6982},
    };
    for (const Case& c : cases) {
        for (Login login : {Login::None, Login::User, Login::Admin}) {
            SCOPED_TRACE(std::string(c.what) + " with login " +
                         std::to_string(static_cast<int>(login)));
            // A fresh token per case and login, so a command that succeeded under one login cannot
            // change what the next one sees.
            VirtualToken token(ready);
            TokenClient client(token);
            if (login == Login::User) {
                ASSERT_EQ(client.verify(2, kProgramUserPin).sw, 0x9000);
            } else if (login == Login::Admin) {
                ASSERT_EQ(client.verify(1, kProgramAdminPin).sw, 0x9000);
            }
            const std::uint16_t expected = login == Login::None   ? c.none
                                           : login == Login::User ? c.user
                                                                  : c.admin;
            // Snapshot taken after the login, so the comparison checks only the operation itself.
            const TokenState before = token.state();
            EXPECT_EQ(c.operation(client).sw, expected);
            // Only refusals are checked for side effects; a refused command must leave the whole
            // token state unchanged.
            if (expected != 0x9000) {
                EXPECT_EQ(token.state(), before) << "a refused command changed the token";
            }
        }
    }
}

}  // namespace
}  // namespace emulator::test
