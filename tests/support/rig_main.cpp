// main() of sandboxed gtest programs: waits until pcscd lists every sandbox reader.

#include <gtest/gtest.h>

#include "tests/support/token_rig.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!rig::readersReady()) return 1;
    return RUN_ALL_TESTS();
}
