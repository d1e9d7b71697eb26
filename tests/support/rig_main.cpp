// main() of sandboxed gtest programs: waits until pcscd lists every sandbox reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>

#include "tests/support/token_rig.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    try {
        rig::waitForReaders();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return RUN_ALL_TESTS();
}
