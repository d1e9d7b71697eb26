#pragma once

// Saves PNG pictures of real windows into a folder, for a person to look at.
//
//   ScreenshotSession shots(folder);
//   shots.window("main_window", mainWindow);                    // a window that is showing
//   shots.modal("rename_dialog", [&] { dialog.showForSlot(0); });  // the next modal window
//
// modal() runs the action, pictures the first modal window it opens and closes it by its frame.

#include <QDir>
#include <QString>
#include <functional>

class QWidget;

namespace uitest {

class ScreenshotSession {
  public:
    explicit ScreenshotSession(const QString& folder);

    void window(const QString& name, QWidget& window);
    void modal(const QString& name, const std::function<void()>& open);
    // False when a picture could not be saved or a modal window did not open.
    bool allSaved() const { return allSaved_; }

  private:
    void save(const QString& name, QWidget& window);

    QDir folder_;
    bool allSaved_ = true;
};

}  // namespace uitest
