#include "tests/card/token_probe.h"

#include "tests/support/process.h"

namespace cardtest {

bool answeredElsewhereWithin(const std::string& reader, std::chrono::milliseconds timeout) {
    rig::Process probe(
        rig::Command({ZKV_TOKEN_PROBE_PATH, reader}).withOutput(rig::Stream::pipe()));
    // The probe writes its one-letter verdict and ends; killed when the object goes.
    return probe.readOutput(timeout) == "A";
}

}  // namespace cardtest
