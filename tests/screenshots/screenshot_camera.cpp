/*
 * Saves PNG screenshots into a folder. take() names a shot and runs a bring-up function that must
 * open the window and call snap() or snapWithPopups(); both go through save(), which marks the
 * shot as taken. A shot never taken, or one that fails to save, clears allSaved_. modal() builds
 * such a bring-up from a ModalScript that walks through windows on a path, runs each step's action
 * and closes the window. It then readies the target window, photographs it with the chosen member
 * and closes it, with open() starting the chain.
 */
#include "tests/screenshots/screenshot_camera.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <utility>

#include "tests/support/modal_script.h"

namespace screenshots {

Camera::Camera(const QString& folder) : folder_(folder) {
    folder_.mkpath(".");
}

void Camera::take(const QString& name, const BringUp& bringUp) {
    name_ = name;
    // snapped_ is reset for each shot, so a bring-up that returns without reaching save() is
    // reported under this name.
    snapped_ = false;
    bringUp(*this);
    if (!snapped_) {
        std::fprintf(stderr, "%s: the window did not come up\n", qPrintable(name));
        allSaved_ = false;
    }
}

void Camera::snap(QWidget& window) {
    // Pending events are processed first so the grab shows the window as last laid out.
    QApplication::processEvents();
    save(window.grab());
}

void Camera::snapWithPopups(QWidget& window) {
    QApplication::processEvents();
    // Visible popups are separate top-level windows that grab() would leave out. The screen is
    // grabbed over the union of the window's frame and every popup's frame instead.
    QRect area = window.frameGeometry();
    for (const QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->isVisible() && topLevel->windowType() == Qt::Popup) {
            area = area.united(topLevel->frameGeometry());
        }
    }
    save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                      area.height()));
}

void Camera::save(const QPixmap& picture) {
    snapped_ = true;
    const QString path = folder_.filePath(name_ + ".png");
    if (picture.save(path)) {
        std::printf("%s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        allSaved_ = false;
    }
}

Camera::BringUp modal(std::function<void()> open, std::vector<Step> path, Target target) {
    return [open = std::move(open), path = std::move(path),
            target = std::move(target)](Camera& camera) {
        windowtest::ModalScript script(windowtest::ModalScript::Unplanned::Close);
        for (const Step& step : path) {
            // The action returns once the window it opened is closed.
            script.on(step.window, [action = step.action](QWidget& window) {
                // The action may close the window itself. The QPointer turns null in that case,
                // and closeWindow is called only for a window that still exists.
                const QPointer<QWidget> stillThere(&window);
                if (action) action(window);
                if (stillThere) windowtest::closeWindow(window);
            });
        }
        script.on(target.window, [&](QWidget& window) {
            if (target.ready) target.ready(window);
            (camera.*target.snap)(window);
            windowtest::closeWindow(window);
        });
        open();
    };
}

}  // namespace screenshots
