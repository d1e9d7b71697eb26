// main() of the window tests: an offscreen application object, then the tests. With
// ZKV_UI_SANDBOX set it first waits until pcscd lists every sandbox reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ui/framework/application.h"

#ifdef ZKV_UI_SANDBOX
#include "tests/support/token_rig.h"
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    Gui::Application app(argc, argv);
#ifdef ZKV_UI_SANDBOX
    try {
        rig::waitForReaders();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
#endif
    return RUN_ALL_TESTS();
}
