/*
 * Expects the text to contain none of the emulator's four fixed PINs and none of the extra
 * secrets, and fails with messages that never show the secret itself.
 */
#include "tests/support/no_secrets.h"

#include <gtest/gtest.h>

#include "emulator/token_state.h"

namespace rig {

void expectNoSecrets(const std::string& text, std::initializer_list<std::string> extraSecrets) {
    for (const char* pin : {emulator::kProgramUserPin, emulator::kProgramAdminPin,
                            emulator::kFactoryUserPin, emulator::kFactoryAdminPin}) {
        EXPECT_EQ(text.find(pin), std::string::npos) << "a PIN appears in the output";
    }
    for (const std::string& secret : extraSecrets) {
        // An empty secret is skipped because find would match it at position 0.
        if (secret.empty()) continue;
        EXPECT_EQ(text.find(secret), std::string::npos) << "a typed PIN appears in the output";
    }
}

}  // namespace rig
