#pragma once

// The mouse pointer: busy while a token operation runs, normal again inside any window or box
// that the operation opens and waits on.

namespace Gui {

// Shows the busy pointer over the whole program for as long as it lives (nests). It paints
// every window at once, so that the pointer and whatever the operation disabled before show
// while the token operation holds the thread; no user input is handled meanwhile.
class BusyPointer {
  public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Shows the normal pointer for as long as it lives when a busy pointer is showing.
class NormalPointer {
  public:
    NormalPointer();
    ~NormalPointer();
    NormalPointer(const NormalPointer&) = delete;
    NormalPointer& operator=(const NormalPointer&) = delete;

  private:
    bool overridden_;
};

}  // namespace Gui
