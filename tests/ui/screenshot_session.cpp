/*
 * Saves grabs of widgets as PNG files named after each picture, printing every saved path and
 * clearing allSaved_ on any failure. window() shows the widget before grabbing. modal() queues one
 * capture-and-close action on a ModalScript and then runs the opener.
 */
#include "tests/ui/screenshot_session.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "tests/support/modal_script.h"

namespace uitest {

ScreenshotSession::ScreenshotSession(const QString& folder) : folder_(folder) {
    // The mkpath result is not checked; a folder that cannot be made shows up as failed saves.
    folder_.mkpath(".");
}

void ScreenshotSession::save(const QString& name, QWidget& window) {
    // Pending show, layout and paint events are processed first, so the grab pictures the finished
    // window.
    QApplication::processEvents();
    const QString path = folder_.filePath(name + ".png");
    if (window.grab().save(path)) {
        std::printf("%s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        allSaved_ = false;
    }
}

void ScreenshotSession::window(const QString& name, QWidget& window) {
    window.show();
    save(name, window);
}

void ScreenshotSession::modal(const QString& name, const std::function<void()>& open) {
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    driver.onNext([this, name](QWidget* window) {
        save(name, *window);
        window->close();
    });
    open();
    // If no modal window opened, the queued action never ran and no picture exists.
    if (driver.opened().isEmpty()) {
        std::fprintf(stderr, "%s: no window opened\n", qPrintable(name));
        allSaved_ = false;
    }
}

}  // namespace uitest
