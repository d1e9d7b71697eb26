#pragma once

// Saves PNG pictures of real windows into a folder, for a person to look at. A picture is
// taken by its bring-up: a function that brings the window up and hands it to snap() (or
// snapWithPopups()); modal() makes the bring-up of a modal window.
//
//   Camera camera(folder);
//   camera.take("main_window", [&](Camera& c) { window.show(); c.snap(window); });
//   camera.take("rename_dialog", modal([&] { TForm4(&window).showForSlot(0, id); }));

#include <QDir>
#include <QString>
#include <functional>
#include <vector>

class QPixmap;
class QWidget;

namespace screenshots {

class Camera {
  public:
    using BringUp = std::function<void(Camera&)>;
    using Snap = void (Camera::*)(QWidget&);

    explicit Camera(const QString& folder);

    // Runs the bring-up and saves the window it snaps as name.png.
    void take(const QString& name, const BringUp& bringUp);
    // The window as it draws itself.
    void snap(QWidget& window);
    // What the screen shows around the window, with the lists it drops down.
    void snapWithPopups(QWidget& window);
    // False when a window did not come up or its picture could not be saved.
    bool allSaved() const { return allSaved_; }

  private:
    void save(const QPixmap& picture);

    QDir folder_;
    QString name_;  // of the picture being taken
    bool snapped_ = false;
    bool allSaved_ = true;
};

// A step on the way to the window pictured: acts on the modal window of that class (the next
// one that opens, when the class is empty), opening the next window, and closes it afterwards.
// With no action the window is only closed.
struct Step {
    QString window;
    std::function<void(QWidget&)> action;
};

// The window pictured: the modal window of that class (the next one that opens, when the class
// is empty), readied for its picture.
struct Target {
    QString window;
    std::function<void(QWidget&)> ready = {};
    Camera::Snap snap = &Camera::snap;
};

// The bring-up of a modal window: runs open (which returns once its window is closed), goes
// through the windows of the path, and snaps the target. Every modal window is then closed by
// its frame.
Camera::BringUp modal(std::function<void()> open, std::vector<Step> path = {}, Target target = {});

}  // namespace screenshots
