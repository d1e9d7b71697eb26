// Every sandboxed card test program waits until pcscd lists all sandbox readers.
#include <gtest/gtest.h>

#include "tests/support/token_rig.h"

namespace {

class ReadersListed : public ::testing::Environment {
  public:
    void SetUp() override { rig::waitForReaders(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ReadersListed);

}  // namespace
