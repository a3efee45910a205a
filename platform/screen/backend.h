// The one interface every screen implements: what the window system's modal
// loops and queue ask of the screen the windows appear on. The headless
// screen plays a script; the terminal screen shows the windows in a text
// terminal, the window screen in a window of the host's desktop; both take
// keys and mouse clicks.
#pragma once
#include <memory>

namespace user {
struct Window;
}

namespace screen {

class Backend {
 public:
  virtual ~Backend() = default;
  // A modal loop has emptied its queue, no timer is due and nothing needs
  // painting: wait for the user's next input and post it.
  virtual void Idle(user::Window* modal) = 0;
  // The busy program polls its queue and finds nothing (an extraction's
  // cancel poll). True when input was posted, so the queue is worth another look.
  virtual bool Poll() = 0;
  // A modal loop's queue never runs dry: the task cannot go on.
  [[noreturn]] virtual void QueueNeverEmpties(user::Window* modal) = 0;
  // A message box has opened (before its modal loop runs).
  virtual void BoxOpened(user::Window*) {}
  // Whether timers run on the host's real clock instead of the virtual one.
  virtual bool RealTime() const { return false; }
  // Whether windows are shown in pixels (GDI then draws into their surfaces).
  virtual bool Pixels() const { return false; }
  // The task has ended, by any path: give back what the screen took.
  virtual void Close() {}
};

// The screen in use; the headless screen until another is chosen.
Backend& CurrentBackend();
void UseBackend(std::unique_ptr<Backend> backend);

}  // namespace screen
