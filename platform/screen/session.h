// The screen's side of the window system: what the modal loops and the
// queue ask of the screen in use, and what the transcript records.
#pragma once
#include <optional>
#include <string>

#include "user/window_manager.h"

namespace screen {

// A modal loop has nothing to do: the screen waits for the next input
// (the script's next step, or a key in the terminal).
void Idle(user::Window* modal);
// The program polls its queue and finds nothing: input meant for this
// moment is posted now. True when something was posted.
bool PollStep();
// The modal loop's queue has not run dry for a long time: the task ends.
[[noreturn]] void QueueNeverEmpties(user::Window* modal);
// A message box opens.
void BoxOpened(user::Window* box);
// Transcript records of the window system.
void RecordBox(user::Window* box, std::optional<int> answer);  // no answer: the box was left unanswered
void RecordDialog(bool opened, user::Window* dialog, const int* result);  // result null: abandoned

}  // namespace screen
