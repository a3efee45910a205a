// Test helper: a program running in a terminal of tmux, as a person would
// run it. Keys go in with send-keys, the screen comes out with capture-pane.
// Each session has a tmux server of its own, ended with the session.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace termtest {

bool TmuxAvailable();

class TmuxSession {
 public:
  // Starts an interactive shell (no profile) in a terminal of the given
  // size, in `folder`, with `environment` ("NAME=value ...") exported.
  TmuxSession(int columns, int rows, const std::filesystem::path& folder, const std::string& environment);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Types a line into the shell (with Enter).
  void Line(const std::string& text);
  // Presses keys by tmux's names ("Enter", "Escape", "Tab", "C-c", "Right", "M-u" ...).
  void Keys(const std::string& keys);
  // A click of the left mouse button on a cell (the terminal's mouse report,
  // as a terminal sends it to a program that asked for clicks).
  void Click(int column, int row);
  // Types text literally.
  void Text(const std::string& text);
  // What the terminal shows, as text or with its colours and attributes.
  std::string Screen() const;
  std::string ScreenWithStyles() const;
  // Waits until the screen shows `text` (false after the timeout).
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool WaitForGone(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void Resize(int columns, int rows);
  // Where the text cursor is (column, row) and whether it is shown.
  struct Cursor {
    int column, row;
    bool visible;
  };
  Cursor CursorAt() const;
  // The process id of the program the shell runs in the foreground.
  std::optional<int> ForegroundChild() const;

 private:
  std::string Tmux(const std::string& arguments) const;
  std::string socket_;
};

}  // namespace termtest
