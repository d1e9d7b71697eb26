#include "tests/support/window_fixture.h"

namespace windowtest {

std::vector<QString> shownBoxes(const Gui::MessageBoxRecorder& boxes) {
    std::vector<QString> shown;
    for (const auto& box : boxes.shown()) shown.push_back(box.title + '|' + box.text);
    return shown;
}

void WindowTest::TearDown() {
    // The readers are empty once the tokens in them are out, so that the replaced ones, pulled
    // again as they go, find them empty.
    plugged_.clear();
    replaced_.clear();
}

emulator::VirtualToken& WindowTest::plug(emulator::TokenState state, int reader) {
    std::unique_ptr<rig::PluggedToken>& place = plugged_[reader];
    if (place != nullptr) {
        place->pull();
        replaced_.push_back(std::move(place));
    }
    place = std::make_unique<rig::PluggedToken>(reader, std::move(state));
    return place->token();
}

}  // namespace windowtest
