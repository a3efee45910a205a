#include "screen/terminal/terminal_screen.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>

#include "gdi/canvas.h"
#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/input_posting.h"
#include "screen/screen.h"
#include "screen/window_system.h"
#include "screen/terminal/picture.h"
#include "screen/terminal/text_terminal.h"
#include "user/window_manager.h"

namespace screen {
namespace {

namespace term = terminal;

constexpr UINT HTCAPTION = 2;          // a click on the caption
constexpr int kBusyFrameMs = 40;       // a busy program's screen is redrawn at most this often
constexpr int kIdleWakeMs = 1000;      // an idle screen looks at the terminal's size at least this often

// However the process ends, the terminal is given back.
void RestoreOnSignal(int signal) {
  term::Close();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallRestorers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE})
    std::signal(signal, RestoreOnSignal);
  std::atexit(term::Close);
  static std::terminate_handler previous = std::set_terminate([] {
    term::Close();
    if (previous) previous();
    std::abort();
  });
}

class TerminalScreen : public Backend {
 public:
  void Idle(user::Window* modal) override {
    Draw();
    long due = user::NextTimerDue();
    int wait = due < 0 || due > kIdleWakeMs ? kIdleWakeMs : static_cast<int>(due);
    Handle(term::Read(wait), modal, false);
  }

  bool Poll() override {
    auto now = std::chrono::steady_clock::now();
    if (now - lastFrame_ >= std::chrono::milliseconds(kBusyFrameMs)) Draw();
    return Handle(term::Read(0), user::TopModal(), true);
  }

  [[noreturn]] void QueueNeverEmpties(user::Window*) override {
    term::Close();
    std::fprintf(stderr, "korvex: the program's queue never runs dry; it never waits for input\n");
    throw kernel::TaskEnded{kExitOutOfInput};
  }

  bool RealTime() const override { return true; }

  void Close() override { term::Close(); }

 private:
  // Shows the windows as they are now. A picture is composed (and the
  // windows painted for it) only when something it shows has changed.
  void Draw(bool force = false) {
    lastFrame_ = std::chrono::steady_clock::now();
    term::PictureInput input;
    input.columns = term::Columns();
    input.rows = term::Rows();
    input.keyHelp = KeyHelp();
    input.editScroll = &editScroll_;
    auto state = [&] {
      return WindowSystemState() + input.keyHelp + "\n" + std::to_string(input.columns) + "x" +
             std::to_string(input.rows);
    };
    if (!force && state() == shownState_) return;
    picture_ = term::Compose(input);
    shownState_ = state();  // what the picture shows, now that painting it has run
    for (int row = 0; row < picture_.rows; ++row)
      for (int column = 0; column < picture_.columns; ++column) {
        // The bottom right cell would scroll some terminals: left alone.
        if (row == picture_.rows - 1 && column == picture_.columns - 1) continue;
        const auto& cell = picture_.At(row, column);
        term::Put(row, column, cell.character, cell.style);
      }
    if (picture_.cursorRow >= 0)
      term::PlaceCursor(picture_.cursorRow, picture_.cursorColumn);
    else
      term::HideCursor();
    term::Show();
  }

  std::string KeyHelp() const {
    // The disk key comes first where drive A: holds a set: the disk prompts need it.
    std::string disk;
    if (diskSet_)
      disk = " F8 nächste Diskette (A: " + std::to_string(machine::InsertedDisk()) + ") │";
    return disk + " Tab Weiter │ Eingabe OK │ Esc Abbrechen │ Alt+Buchstabe │ Strg+C Schließen";
  }

  bool PostCharacter(const term::KeyEvent& event, user::Window* top, bool busy) {
    HWND target = KeyTarget(top);
    char32_t c = event.character;
    if (c == 3) {  // Ctrl+C
      CloseTop(top, busy);
      return true;
    }
    if (!target) return false;
    return PostTypedCharacter(target, c, event.alt);
  }

  bool PostSpecial(const term::KeyEvent& event, user::Window* top) {
    using term::Special;
    if (event.special == Special::F8 || event.special == Special::F7) {
      // The next (or the previous) disk of drive A:'s set goes into the drive.
      int disk = machine::InsertedDisk() + (event.special == Special::F8 ? 1 : -1);
      if (diskSet_ && disk >= 1) machine::InsertDisk(disk);
      return false;
    }
    HWND target = KeyTarget(top);
    if (!target) return false;
    switch (event.special) {
      case Special::Up: PostKey(target, user::VK_UP, false, false); break;
      case Special::Down: PostKey(target, user::VK_DOWN, false, false); break;
      case Special::Left: PostKey(target, user::VK_LEFT, false, false); break;
      case Special::Right: PostKey(target, user::VK_RIGHT, false, false); break;
      case Special::Home: PostKey(target, user::VK_HOME, false, false); break;
      case Special::End: PostKey(target, user::VK_END, false, false); break;
      case Special::Delete: PostKey(target, user::VK_DELETE, false, false); break;
      case Special::Backspace: PostKey(target, user::VK_BACK, false, false); break;
      case Special::BackTab: PostKey(target, VK_TAB, true, false); break;
      case Special::Enter: PostKey(target, VK_RETURN, false, false); break;
      default: return false;
    }
    return true;
  }

  // A click of the left button: on a control, on a window's client area, on
  // its caption or frame, or on the system menu box (Close).
  bool PostClick(const term::KeyEvent& event, bool busy) {
    POINT base = user::BaseUnits();
    for (auto place = picture_.placements.rbegin(); place != picture_.placements.rend(); ++place) {
      if (event.column < place->left || event.column >= place->right || event.row < place->top ||
          event.row >= place->bottom)
        continue;
      user::Window* window = user::Find(place->window);
      if (!window) return false;
      if (event.row == place->top) {
        if ((window->style & WS_SYSMENU) && event.column < place->left + 3) {
          CloseTop(window, busy);
          return true;
        }
        user::PostInput(window->handle, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return true;
      }
      int column = event.column - place->clientLeft, row = event.row - place->clientTop;
      if (column < 0 || row < 0 || column >= window->canvas->columns || row >= window->canvas->rows) {
        user::PostInput(window->handle, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return true;
      }
      // A control that takes no input passes the click to the window beneath it.
      user::Window* control = term::ControlAt(window, column, row);
      user::Window* target = control && IsWindowEnabled(control->handle) ? control : window;
      RECT targetRect = user::ClientRectOnScreen(target), topRect = user::ClientRectOnScreen(window);
      int x = column * base.x + base.x / 2 - (targetRect.left - topRect.left);
      int y = row * base.y + base.y / 2 - (targetRect.top - topRect.top);
      LPARAM point = static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
      user::PostInput(target->handle, WM_LBUTTONDOWN, 0x0001, point);  // MK_LBUTTON
      user::PostInput(target->handle, WM_LBUTTONUP, 0, point);
      return true;
    }
    return false;  // the desktop
  }

  bool Handle(const term::KeyEvent& event, user::Window* top, bool busy) {
    switch (event.kind) {
      case term::KeyKind::None: return false;
      case term::KeyKind::Resize: Draw(true); return false;
      case term::KeyKind::Mouse: return PostClick(event, busy);
      case term::KeyKind::Character: return PostCharacter(event, top, busy);
      case term::KeyKind::Special: return PostSpecial(event, top);
    }
    return false;
  }

  std::chrono::steady_clock::time_point lastFrame_{};
  term::Picture picture_;
  std::string shownState_;
  std::map<HWND, size_t> editScroll_;
  bool diskSet_ = machine::InsertedDisk() > 0;  // drive A: holds a disk set (a disk of it is in the drive)
};

}  // namespace

std::unique_ptr<Backend> StartTerminalScreen(std::string& why) {
  if (!term::Open(why)) return nullptr;
  InstallRestorers();
  return std::make_unique<TerminalScreen>();
}

}  // namespace screen
