/*
 * Gets an escaped exception's text by rethrowing it to learn its type, with store failures
 * described by code through WindowTexts, and shows it in a box.
 */
#include "ui/framework/error_display.h"

#include <cstdio>

#include "store/session.h"
#include "ui/framework/message_box.h"
#include "ui/logic/window_texts.h"

namespace Gui {

QString describeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const rtError& error) {
        return WindowTexts::storeFailure(error.code);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return WindowTexts::kUnknownFailure;
    }
}

void showEscapedError(const std::exception_ptr& failure) noexcept {
    try {
        showMessageBox(describeFailure(failure), WindowTexts::kErrorTitle, Buttons::Ok);
    } catch (...) {
        // Nothing may leave this noexcept function, so a failed display reaches only standard
        // error.
        std::fputs("ERROR: the error display failed\n", stderr);
    }
}

}  // namespace Gui
