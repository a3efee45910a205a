// The screen's side of the window system: what the modal loops and the
// queue ask of the session, and what it records.
#pragma once
#include <optional>
#include <string>

#include "user/window_manager.h"

namespace screen {

// A modal loop has nothing to do: the next scripted input is carried out
// (or the task ends when there is none).
void Idle(user::Window* modal);
// The program polls its queue and finds nothing: input held back for a poll
// is carried out now. True when a step was carried out.
bool PollStep();
// The modal loop's queue has not run dry for a long time: the task ends.
[[noreturn]] void QueueNeverEmpties(user::Window* modal);
// Transcript records of the window system.
void RecordBox(user::Window* box, std::optional<int> answer);  // no answer: the box was left unanswered
void RecordDialog(bool opened, user::Window* dialog, const int* result);  // result null: abandoned
// Without a script, every box is shown on standard error.
bool PrintsBoxes();
void PrintBox(user::Window* box);

}  // namespace screen
