/*
 * Turns an escaped exception into message box text: token store failures by their code, standard
 * exceptions by their own text, and anything else by a fixed text.
 */
#include "ui/error_display.h"

#include <cstdio>

#include "store/session.h"
#include "ui/message_box.h"

namespace Gui {

QString describeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const rtError& error) {
        return QStringLiteral("Ошибка работы с токеном (код %1).").arg(error.code);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка.");
    }
}

void showEscapedError(const std::exception_ptr& failure) noexcept {
    try {
        showMessageBox(describeFailure(failure), QStringLiteral("Ошибка"), Buttons::Ok);
    } catch (...) {
        // This function is noexcept, so a failing message box falls back to standard error.
        std::fputs("ERROR: the error display failed\n", stderr);
    }
}

}  // namespace Gui
