/*
 * Drives a private tmux server for one test. The constructor starts a detached session running an
 * interactive bash in the given folder. Every other method runs the tmux command line against the
 * same socket name and reads back its output, whether it sends keys, text or mouse reports or
 * queries the pane. WaitFor and WaitForGone poll the captured pane, so a test only ever sees what
 * the program has already drawn. The destructor kills the server.
 */
#include "tmux_session.h"
#include "support/host_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace termtest {
using sfxtest::Quote;
using sfxtest::ShellOutput;

// The version query exits with 0 only when a tmux binary runs.
bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(int columns, int rows, const std::filesystem::path& folder, const std::string& environment) {
  // The process id plus a counter gives each session its own socket name for -L, so sessions never
  // share a server, neither within one test process nor across processes running in parallel.
  static int sessions = 0;
  socket_ = "kxterm-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
  // Nothing of the test's own environment (not even a desktop's display) chooses the program's screen.
  std::string shell = "cd " + Quote(folder.string()) +
                      " && unset KORVEX_SCRIPT KORVEX_TRANSCRIPT KORVEX_SCREEN KORVEX_MACHINE DISPLAY WAYLAND_DISPLAY && export " + environment +
                      " && PS1='$ ' exec bash --norc --noprofile -i";
  // -f /dev/null keeps any user configuration out. Every later command addresses the session by
  // its name kx.
  Tmux("-f /dev/null new-session -d -s kx -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
       Quote(shell));
  // Waits for the "$ " prompt that PS1 sets, so that keys sent right after construction reach a
  // shell that is ready.
  WaitFor("$");
}

// Ends the whole private server, taking the shell and any program still running in it along.
TmuxSession::~TmuxSession() { Tmux("kill-server"); }

std::string TmuxSession::Tmux(const std::string& arguments) const {
  // Errors go to /dev/null, so a failing command yields empty output rather than text on the
  // test's stderr.
  return ShellOutput("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::Line(const std::string& text) {
  Text(text);
  Keys("Enter");
}

// keys are tmux key names such as "Enter" or "M-u", separated by spaces.
void TmuxSession::Keys(const std::string& keys) { Tmux("send-keys -t kx " + keys); }

void TmuxSession::Click(int column, int row) {
  char report[64];
  // ESC [ M, the button (0 pressed, 3 released) + 32, column + 33, row + 33.
  std::snprintf(report, sizeof report, "1b 5b 4d 20 %02x %02x 1b 5b 4d 23 %02x %02x", column + 33, row + 33,
                column + 33, row + 33);
  // -H sends the bytes given as hex. For column 10 and row 5 the press is 1b 5b 4d 20 2b 26.
  Tmux(std::string("send-keys -t kx -H ") + report);
}

// -l sends the text literally, so words like Enter in it stay text and are not read as key names.
void TmuxSession::Text(const std::string& text) { Tmux("send-keys -t kx -l " + Quote(text)); }

std::string TmuxSession::Screen() const { return Tmux("capture-pane -p -t kx"); }

// -e keeps the SGR escape sequences, which the tests search for colours, underlining and inverse
// video.
std::string TmuxSession::ScreenWithStyles() const { return Tmux("capture-pane -p -e -t kx"); }

// Captures the pane every 40 ms until the text appears or the time is up.
bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (Screen().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return true;
}

bool TmuxSession::WaitForGone(const std::string& text, std::chrono::milliseconds timeout) const {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (Screen().find(text) != std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return true;
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t kx -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

TmuxSession::Cursor TmuxSession::CursorAt() const {
  // If tmux's output cannot be parsed, the fields keep -1 and the cursor counts as hidden.
  Cursor cursor{-1, -1, false};
  int visible = 0;
  std::sscanf(Tmux("display -p -t kx '#{cursor_x} #{cursor_y} #{cursor_flag}'").c_str(), "%d %d %d", &cursor.column,
              &cursor.row, &visible);
  cursor.visible = visible != 0;
  return cursor;
}

std::optional<int> TmuxSession::ForegroundChild() const {
  // The pane's pid is the bash that the constructor exec'd. Its children file lists the program it
  // is running; the first pid listed is the one returned.
  int shell = std::atoi(Tmux("display -p -t kx '#{pane_pid}'").c_str());
  std::string path = "/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children";
  std::string children = ShellOutput("cat " + path);
  if (children.empty()) return std::nullopt;
  return std::atoi(children.c_str());
}

}  // namespace termtest
