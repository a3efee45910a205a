// The headless screen: the script being played, the virtual clock's pending
// waits. What it shows goes to the transcript.
#include "screen/headless.h"

#include <cstdio>

#include "gdi/canvas.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/ansi_text.h"
#include "screen/json_line.h"
#include "screen/screen.h"
#include "screen/session.h"
#include "screen/transcript.h"
#include "user/render.h"

namespace screen {
namespace {

// One script run: the parsed steps, the index of the next one to carry out, and two counters that
// let a step span several calls, a wait that passes in slices and a poll pass that lets polls go
// by.
struct Session {
  bool scripted = false;
  std::vector<Step> steps;
  size_t next = 0;
  DWORD pendingWait = 0;  // milliseconds of a "wait" step still to pass
  int passesDone = 0;     // polls a "poll pass N" step has let go by
};

// A single function-local instance for the process; the HeadlessScreen constructor overwrites it
// whole, so each new screen starts its script at step zero with nothing pending.
Session& State() {
  static Session session;
  return session;
}

std::string Utf8(const std::string& ansi) { return Utf8FromAnsi(ansi); }

bool IsPasswordField(const user::Window* window) {
  return window->kind == user::ControlKind::Edit && (window->style & ES_PASSWORD);
}

// Names the waiting window for error messages: a box shows its title and its text, a dialog only
// its title.
std::string Describe(user::Window* window) {
  if (!window) return "no window";
  if (window->isMessageBox) return "the message box \"" + Utf8(window->text) + "\": " + Utf8(window->boxText);
  return "the dialog \"" + Utf8(window->text) + "\"";
}

// Once set through SetQuiet, nothing is written to standard error, neither the end message nor
// opened boxes; the transcript still gets its lines.
bool& Quiet() {
  static bool quiet = false;
  return quiet;
}

// Ends the task because the script and the program have parted ways.
[[noreturn]] void EndForInput(const std::string& message, const std::string& event, user::Window* top) {
  if (!Quiet()) std::fprintf(stderr, "korvex: %s\n", message.c_str());
  // A box left open is recorded with no answer before the closing line, so the transcript still
  // lists the unanswered box.
  if (top && top->isMessageBox) RecordBox(top, std::nullopt);
  JsonLine line(event);
  line.Text("message", message);
  if (top) {
    line.Text("window", top->isMessageBox ? "box" : "dialog").Text("title", Utf8(top->text));
    if (top->isMessageBox) line.Text("text", Utf8(top->boxText));
  }
  Record(line.Done());
  // Throwing ends the task from inside the modal loop; nothing after a call to this function runs.
  throw kernel::TaskEnded{kExitOutOfInput};
}

// The step as the transcript and messages show it. What a "type" step types
// into a password field (or into a field that cannot be found, which may
// have been one) is shown as asterisks.
std::string ShownStep(const Step& step, user::Window* top) {
  // Only type steps are masked, and the mask keeps the length: "type 4 abc" into a password field
  // is shown as "type 4 ***", with "poll " in front for a poll step.
  if (step.kind != StepKind::Type) return step.written;
  HWND control = top ? GetDlgItem(top->handle, step.number) : nullptr;
  user::Window* field = user::Find(control);
  if (field && !IsPasswordField(field)) return step.written;
  return (step.atPoll ? "poll type " : "type ") + std::to_string(step.number) + " " +
         std::string(step.text.size(), '*');
}

[[noreturn]] void StepFails(const Step& step, const std::string& problem, user::Window* top) {
  EndForInput("script line " + std::to_string(step.line) + " (\"" + ShownStep(step, top) + "\"): " + problem +
                  "; the program waits in " + Describe(top),
              "script_error", top);
}

// Resolves the step's number as a control id in the top window; a missing window or id ends the
// task, so callers need not check for either.
user::Window* Control(const Step& step, user::Window* top) {
  if (!top) StepFails(step, "no window is open", top);
  HWND control = GetDlgItem(top->handle, step.number);
  if (!control) StepFails(step, "there is no control " + std::to_string(step.number), top);
  return user::Find(control);
}

// A click lands on the control if it takes input; on a hidden or disabled
// control it lands on the window beneath, the dialog itself.
void PostClick(user::Window* control, user::Window* top) {
  // The click lands in the middle of the target's client area, x in the low word and y in the high
  // word: a client area 80 by 24 gives the point (40, 12).
  bool takesInput = IsWindowVisible(control->handle) && IsWindowEnabled(control->handle);
  user::Window* target = takesInput ? control : top;
  RECT client;
  GetClientRect(target->handle, &client);
  LPARAM point = static_cast<LPARAM>((client.right / 2) | ((client.bottom / 2) << 16));
  user::PostInput(target->handle, WM_LBUTTONDOWN, 0x0001, point);  // MK_LBUTTON
  user::PostInput(target->handle, WM_LBUTTONUP, 0, point);
}

void PostKey(const KeyStroke& key, user::Window* top) {
  // Shift and Alt go down before the key and come up after it, in reverse order, so the program
  // sees them held throughout.
  user::Window* focus = user::FocusSlot();
  HWND target = focus && user::IsDescendant(focus, top) ? focus->handle : top->handle;
  // Bit 0 is a repeat count of one, the top two bits mark a release, bit 29 marks Alt held.
  constexpr LPARAM kDown = 0x00000001, kUp = static_cast<LPARAM>(0xC0000001u), kAlt = 0x20000000;
  UINT down = key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = key.alt ? user::WM_SYSKEYUP : WM_KEYUP;
  LPARAM alt = key.alt ? kAlt : 0;
  if (key.shift) user::PostInput(target, WM_KEYDOWN, VK_SHIFT, kDown);
  if (key.alt) user::PostInput(target, WM_SYSKEYDOWN, VK_MENU, kDown | kAlt);
  user::PostInput(target, down, static_cast<WPARAM>(key.virtualKey), kDown | alt);
  user::PostInput(target, up, static_cast<WPARAM>(key.virtualKey), kUp | alt);
  if (key.alt) user::PostInput(target, WM_KEYUP, VK_MENU, kUp);
  if (key.shift) user::PostInput(target, WM_KEYUP, VK_SHIFT, kUp);
}

// Passes the wait only up to the next timer, so a due timer gets its turn first: with 1000 ms
// pending and a timer due in 300, the clock moves 300 and 700 stay for the next Idle. A due of
// zero or less passes the whole rest.
void PassPendingWait() {
  auto& session = State();
  long due = user::NextTimerDue();
  DWORD step = (due <= 0 || static_cast<DWORD>(due) >= session.pendingWait) ? session.pendingWait
                                                                            : static_cast<DWORD>(due);
  user::AdvanceClock(step);
  session.pendingWait -= step;
}

void LogStep(const Step& step, user::Window* top) {
  Record(JsonLine("input").Number("line", step.line).Text("step", ShownStep(step, top)).Done());
}

void Carry(const Step& step, user::Window* top) {
  switch (step.kind) {
    // Sent, not posted: the box handles the button's command at once.
    case StepKind::Answer: {
      if (!top || !top->isMessageBox) StepFails(step, "no message box is open", top);
      if (!GetDlgItem(top->handle, step.number))
        StepFails(step, "the message box has no button " + AnswerName(step.number), top);
      SendMessage(top->handle, WM_COMMAND, static_cast<WPARAM>(step.number), 0);
      break;
    }
    case StepKind::Click:
      PostClick(Control(step, top), top);
      break;
    case StepKind::Check: {
      user::Window* box = Control(step, top);
      if (box->kind != user::ControlKind::Button) StepFails(step, "the control is not a check box", top);
      // Clicks only when the state differs from the one asked for, so checking an already checked
      // box changes nothing.
      if ((box->checked != 0) != step.on) PostClick(box, top);
      break;
    }
    case StepKind::Type: {
      user::Window* field = Control(step, top);
      if (field->kind != user::ControlKind::Edit) StepFails(step, "the control is not an edit field", top);
      if (!IsWindowVisible(field->handle) || !IsWindowEnabled(field->handle))
        StepFails(step, "the edit field does not take input", top);
      // At a poll the field gets focus through a click; otherwise focus is set directly and all
      // its text selected.
      if (step.atPoll) {
        PostClick(field, top);  // the user clicks into the field first
      } else {
        SetFocus(field->handle);
        SendMessage(field->handle, user::EM_SETSEL, 0, -1);  // what is typed replaces the text
      }
      // Each byte of the text becomes one WM_CHAR with a repeat count of one.
      for (char c : step.text) user::PostInput(field->handle, WM_CHAR, static_cast<BYTE>(c), 1);
      // Nothing to type: the selected old text is deleted, as Backspace does.
      if (step.text.empty()) user::PostInput(field->handle, WM_CHAR, user::VK_BACK, 1);
      break;
    }
    case StepKind::Key:
      if (!top) StepFails(step, "no window is open", top);
      PostKey(step.key, top);
      break;
    case StepKind::Close:
      // The Close command of the window's system menu.
      if (!top) StepFails(step, "no window is open", top);
      user::PostInput(top->handle, WM_CLOSE, 0, 0);
      break;
    case StepKind::Wait:
      // At a poll the clock moves the whole amount at once; at Idle the wait is cut at timers and
      // later Idle calls pass the rest.
      if (step.atPoll) {
        user::AdvanceClock(step.number);
      } else {
        State().pendingWait = step.number;
        PassPendingWait();
      }
      break;
    case StepKind::Disk:
      machine::InsertDisk(step.number);
      break;
    case StepKind::Shift:
      user::SetKeyDown(VK_SHIFT, step.on);
      break;
    case StepKind::Snapshot:
      Snapshot();
      break;
    // Carrying a pass step does nothing; its counting happens in Poll.
    case StepKind::Pass:
      break;
  }
}

std::string SnapshotLine(user::Window* top) {
  // Rendered first so the canvas rows below match the window's current state.
  user::RenderWindow(top);
  std::string controls = "[";
  for (size_t i = 0; i < top->children.size(); ++i) {
    user::Window* control = top->children[i];
    std::string text = IsPasswordField(control) ? std::string(control->text.size(), '*') : control->text;
    JsonObject item;
    // The id goes through int16_t, so an id of 0xFFFF shows as -1.
    item.Number("id", static_cast<int16_t>(control->id))
        .Text("class", control->className)
        .Text("text", Utf8(text))
        .Flag("visible", IsWindowVisible(control->handle))
        .Flag("enabled", IsWindowEnabled(control->handle))
        .Flag("checked", control->kind == user::ControlKind::Button && control->checked);
    controls += (i ? "," : "") + item.Done();
  }
  controls += "]";
  std::vector<std::string> rows;
  for (const auto& row : top->canvas->TextRows()) rows.push_back(Utf8(row));
  JsonLine line("snapshot");
  line.Text("window", top->isMessageBox ? "box" : "dialog").Text("title", Utf8(top->text));
  user::Window* focus = user::FocusSlot();
  // Focus is null when it rests on the window itself or outside it.
  if (focus && focus != top && user::IsDescendant(focus, top))
    line.Number("focus", static_cast<int16_t>(focus->id));
  else
    line.Null("focus");
  return line.Raw("controls", controls)
      .Texts("canvas", rows)
      .Texts("fill", top->canvas->FillRows())
      .Done();
}

}  // namespace

HeadlessScreen::HeadlessScreen(bool scripted, std::vector<Step> steps) {
  auto& session = State();
  session = Session{};
  session.scripted = scripted;
  session.steps = std::move(steps);
}

// True once every step has been taken and no wait remains; a step still waiting for a poll counts
// as unfinished.
bool ScriptFinished() { return State().next >= State().steps.size() && State().pendingWait == 0; }

// Records the window on top with its controls and canvas, or a null window when no modal is open,
// and returns the same line.
std::string Snapshot() {
  user::Window* top = user::TopModal();
  if (!top) {
    std::string line = JsonLine("snapshot").Null("window").Done();
    Record(line);
    return line;
  }
  std::string line = SnapshotLine(top);
  Record(line);
  return line;
}

void HeadlessScreen::Idle(user::Window* modal) {
  auto& session = State();
  // A wait still pending is passed first; no script step is taken until it is used up.
  if (session.pendingWait) {
    PassPendingWait();
    return;
  }
  if (session.next >= session.steps.size()) {
    std::string reason = session.scripted ? "the script has no more input" : "no script gives input";
    EndForInput(reason + "; the program waits for input in " + Describe(modal), "out_of_input", modal);
  }
  const Step& step = session.steps[session.next];
  // The program waits for input instead of polling, so a poll step here could never be reached.
  if (step.atPoll) StepFails(step, "this input waits for the program to poll its queue, but it does not", modal);
  ++session.next;
  LogStep(step, modal);
  Carry(step, modal);
}

void HeadlessScreen::QueueNeverEmpties(user::Window* modal) {
  EndForInput("the program's queue never runs dry; it never waits for input in " + Describe(modal), "busy_loop",
              modal);
}

bool HeadlessScreen::Poll() {
  auto& session = State();
  // Only a step marked for polling is taken here; at a plain step the program must reach Idle
  // first.
  if (session.next >= session.steps.size() || !session.steps[session.next].atPoll) return false;
  const Step& step = session.steps[session.next];
  user::Window* top = user::TopModal();
  if (step.kind == StepKind::Pass) {
    // Each poll that finds nothing uses up one of the step's count.
    if (++session.passesDone < step.number) return false;
    session.passesDone = 0;
    ++session.next;
    LogStep(step, top);
    // Passing posts nothing, so the queue still has nothing to offer.
    return false;
  }
  ++session.next;
  LogStep(step, top);
  Carry(step, top);
  // Input was posted, so the caller looks at its queue again.
  return true;
}

void HeadlessScreen::BoxOpened(user::Window* box) {
  // Without a script, every box is shown on standard error.
  if (State().scripted || Quiet()) return;
  std::fprintf(stderr, "korvex: message box \"%s\" (type %u):\n", Utf8(box->text).c_str(), box->boxType);
  // Each line WrapText gives at width 1000 goes on its own prefixed line.
  for (const auto& line : user::WrapText(box->boxText, 1000))
    std::fprintf(stderr, "korvex:   %s\n", Utf8(line).c_str());
}

void SetQuiet(bool quiet) { Quiet() = quiet; }

}  // namespace screen
