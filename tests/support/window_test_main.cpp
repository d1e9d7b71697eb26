// main() of every window test program: an offscreen application object unless the test says
// otherwise, the store's lines discarded, then, inside the sandbox, a wait until pcscd lists
// every sandbox reader.

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>

#include "store/session.h"
#include "tests/support/token_rig.h"
#include "ui/framework/application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    Gui::Application app(argc, argv);
    // The store's progress lines would drown the test report.
    SetDiagnosticStreams(nullptr, nullptr);
    if (std::getenv("ZKV_READER_COUNT") != nullptr && !rig::readersReady()) return 1;
    return RUN_ALL_TESTS();
}
