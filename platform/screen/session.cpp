// Which screen the windows appear on: chosen once when the task starts (or
// by a test), and asked by the window system through the one interface.
#include "screen/session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gdi/canvas.h"
#include "kernel/task_control.h"
#include "machine/host_text.h"
#include "screen/backend.h"
#include "screen/headless.h"
#include "screen/screen.h"
#include "screen/terminal/terminal_screen.h"
#include "screen/window/window_screen.h"
#include "screen/transcript.h"

namespace screen {
namespace {

std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

// A fresh window system, clock and transcript for a new screen.
void StartSession(std::unique_ptr<Backend> backend) {
  if (Slot()) Slot()->Close();
  user::ResetWindowSystem();
  gdi::ResetGdi();
  ResetTranscript();
  SetTranscriptSink(nullptr, false);
  UseBackend(std::move(backend));
}

enum class Choice { Headless, Terminal, Window };

bool PersonAtTerminal() {
  const char* term = std::getenv("TERM");
  bool capable = term && *term && std::strcmp(term, "dumb") != 0;
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && capable;
}

bool DisplayPresent() {
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// KORVEX_SCREEN forces a screen; else, without a script, a desktop's
// display gets the window screen and a person at a terminal (standard input
// and output both a terminal that can show more than lines of text) the
// terminal screen; a script or an unattended job gets the headless one.
Choice ChooseScreen(bool scripted) {
  const char* forced = std::getenv("KORVEX_SCREEN");
  if (forced && *forced) {
    bool window = std::strcmp(forced, "window") == 0, terminal = std::strcmp(forced, "terminal") == 0;
    if (window || terminal) {
      if (scripted) std::fprintf(stderr, "korvex: KORVEX_SCREEN=%s: the script is not played\n", forced);
      return window ? Choice::Window : Choice::Terminal;
    }
    if (std::strcmp(forced, "headless") == 0) return Choice::Headless;
    std::fprintf(stderr, "korvex: KORVEX_SCREEN=%s is not window, terminal or headless; choosing by itself\n",
                 forced);
  }
  if (scripted) return Choice::Headless;
  if (DisplayPresent()) return Choice::Window;
  return PersonAtTerminal() ? Choice::Terminal : Choice::Headless;
}

}  // namespace

Backend& CurrentBackend() {
  if (!Slot()) Slot() = std::make_unique<HeadlessScreen>(false, std::vector<Step>{});
  return *Slot();
}

void UseBackend(std::unique_ptr<Backend> backend) {
  Slot() = std::move(backend);
  user::UseRealClock(Slot() && Slot()->RealTime());
  gdi::UsePixels(Slot() && Slot()->Pixels());
}

void UseScript(const std::string& scriptText) {
  auto steps = ParseScript(scriptText);
  StartSession(std::make_unique<HeadlessScreen>(true, std::move(steps)));
}

void UseNoScript() { StartSession(std::make_unique<HeadlessScreen>(false, std::vector<Step>{})); }

void StartFromEnvironment() {
  const char* scriptPath = std::getenv("KORVEX_SCRIPT");
  bool scripted = scriptPath && *scriptPath;
  std::vector<Step> steps;
  if (scripted) {
    auto text = machine::ReadHostText(scriptPath);
    if (!text) {
      std::fprintf(stderr, "korvex: cannot read the script %s\n", scriptPath);
      throw kernel::TaskEnded{kExitOutOfInput};
    }
    try {
      steps = ParseScript(*text);
    } catch (const ScriptError& error) {
      std::fprintf(stderr, "korvex: %s: %s\n", scriptPath, error.what());
      throw kernel::TaskEnded{kExitOutOfInput};
    }
  }
  std::unique_ptr<Backend> backend;
  Choice choice = ChooseScreen(scripted);
  if (choice == Choice::Window) {
    // Without the window library or a display the terminal takes over, else
    // the headless screen; said once, here.
    std::string why;
    backend = StartWindowScreen(why);
    if (!backend) {
      choice = PersonAtTerminal() ? Choice::Terminal : Choice::Headless;
      std::fprintf(stderr, "korvex: no window screen (%s); using the %s screen\n", why.c_str(),
                   choice == Choice::Terminal ? "terminal" : "headless");
    }
  }
  if (choice == Choice::Terminal) {
    std::string why;
    backend = StartTerminalScreen(why);
    if (!backend) std::fprintf(stderr, "korvex: no terminal screen (%s); running headless\n", why.c_str());
  }
  bool interactive = backend != nullptr;
  if (!backend) backend = std::make_unique<HeadlessScreen>(scripted, std::move(steps));
  StartSession(std::move(backend));
  // The terminal and window screens write a transcript only where
  // KORVEX_TRANSCRIPT names one; the headless screen writes it to standard
  // error otherwise.
  if (!OpenTranscriptFromEnvironment(interactive ? nullptr : stderr)) {
    CloseScreen();
    std::fprintf(stderr, "korvex: cannot write the transcript %s\n", std::getenv("KORVEX_TRANSCRIPT"));
    throw kernel::TaskEnded{kExitOutOfInput};
  }
}

void CloseScreen() {
  if (Slot()) Slot()->Close();
}

void Idle(user::Window* modal) { CurrentBackend().Idle(modal); }
bool PollStep() { return CurrentBackend().Poll(); }
void QueueNeverEmpties(user::Window* modal) {
  CurrentBackend().QueueNeverEmpties(modal);
  throw kernel::TaskEnded{kExitOutOfInput};  // every screen ends the task itself; this only says so
}
void BoxOpened(user::Window* box) { CurrentBackend().BoxOpened(box); }

}  // namespace screen
