// The headless screen: input comes from a script (docs/script.md), what a
// person would have seen goes to the transcript, and time is virtual.
#pragma once
#include <vector>

#include "screen/backend.h"
#include "screen/script.h"

namespace screen {

class HeadlessScreen : public Backend {
 public:
  // Without a script (scripted false) every box is printed on standard
  // error and the first wait for input ends the task.
  HeadlessScreen(bool scripted, std::vector<Step> steps);
  void Idle(user::Window* modal) override;
  bool Poll() override;
  [[noreturn]] void QueueNeverEmpties(user::Window* modal) override;
  void BoxOpened(user::Window* box) override;
};

}  // namespace screen
