#pragma once

// Drives modal windows from a test: each modal window that opens while the driver lives gets
// the next queued action once its loop runs; a window with no action left is closed by its
// frame, so that a window the test did not expect ends instead of waiting for a user.

#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

namespace uitest {

class ModalDriver : public QObject {
  public:
    ModalDriver();
    ~ModalDriver() override;

    void onNext(std::function<void(QWidget*)> action) { actions_.push_back(std::move(action)); }
    // Class names of the modal windows that opened, in order.
    const QStringList& opened() const { return opened_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void handle(QWidget* window);

    std::deque<std::function<void(QWidget*)>> actions_;
    QStringList opened_;
};

}  // namespace uitest
