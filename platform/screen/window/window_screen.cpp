#include "screen/window/window_screen.h"

#include <chrono>
#include <cstdio>

#include "gdi/canvas.h"
#include "gdi/surface.h"
#include "kernel/task_control.h"
#include "keyboard/codepages.h"
#include "machine/machine.h"
#include "screen/input_posting.h"
#include "screen/screen.h"
#include "screen/window_system.h"
#include "screen/window/host_window.h"
#include "user/look.h"

namespace screen {
namespace {

namespace host = window;

constexpr UINT HTCAPTION = 2;      // a click on the caption
constexpr int kBusyFrameMs = 40;   // a busy program's screen is redrawn at most this often
constexpr int kIdleWakeMs = 1000;  // an idle screen wakes at least this often
constexpr int COLOR_BACKGROUND = 1;

std::string ToUtf8(const std::string& ansi) {
  std::string out;
  for (unsigned char c : ansi) {
    char32_t u = codepage::AnsiToUnicode(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The stand-in's whole screen is one host window: the desktop at the
// machine's screen size, every top-level window on it where the program put it.
class WindowScreen : public Backend {
 public:
  WindowScreen() { gdi::UsePixels(true); }

  void Idle(user::Window* modal) override {
    Draw();
    long due = user::NextTimerDue();
    int wait = due < 0 || due > kIdleWakeMs ? kIdleWakeMs : static_cast<int>(due);
    Handle(host::Read(wait < 1 ? 1 : wait), modal, false);
    while (Handle(host::Read(0), user::TopModal(), false) || pending_) {
    }
  }

  bool Poll() override {
    auto now = std::chrono::steady_clock::now();
    if (now - lastFrame_ >= std::chrono::milliseconds(kBusyFrameMs)) Draw();
    bool posted = false;
    for (;;) {
      pending_ = false;
      bool any = Handle(host::Read(0), user::TopModal(), true);
      posted |= any;
      if (!any && !pending_) break;
    }
    return posted;
  }

  [[noreturn]] void QueueNeverEmpties(user::Window*) override {
    host::Close();
    std::fprintf(stderr, "korvex: the program's queue never runs dry; it never waits for input\n");
    throw kernel::TaskEnded{kExitOutOfInput};
  }

  bool RealTime() const override { return true; }
  bool Pixels() const override { return true; }

  void Close() override { host::Close(); }

 private:
  // Composes the desktop from the windows as they are now and shows it;
  // only when something shown has changed, or the host asks.
  void Draw(bool force = false) {
    lastFrame_ = std::chrono::steady_clock::now();
    std::string state = State();
    if (!force && state == shownState_) return;
    int width = machine::ScreenWidth(), height = machine::ScreenHeight();
    desktop_.assign(static_cast<size_t>(width) * height, GetSysColor(COLOR_BACKGROUND));
    auto windows = WindowsInZOrder();
    std::vector<HWND> handles;
    for (user::Window* w : windows) handles.push_back(w->handle);
    std::string title;
    for (size_t i = 0; i < handles.size(); ++i) {
      user::Window* w = user::Find(handles[i]);
      if (!w) continue;
      user::PaintWindowPixels(w, i + 1 == handles.size());
      w = user::Find(handles[i]);
      if (!w || !w->surface) continue;
      Blit(*w->surface, w->rect.left, w->rect.top, width, height);
      if (title.empty() || !w->owner) title = w->text;
    }
    if (diskSet_) title += " - F8: nächste Diskette (A: " + std::to_string(machine::InsertedDisk()) + ")";
    if (title != shownTitle_) host::SetTitle(ToUtf8(title));
    shownTitle_ = title;
    host::Present(desktop_, width, height);
    shownState_ = State();  // what the picture shows, now that painting it has run
  }

  // Everything the picture shows: the windows, and the disk in drive A: (in the title).
  std::string State() const {
    return WindowSystemState() + (diskSet_ ? std::to_string(machine::InsertedDisk()) : std::string());
  }

  void Blit(const gdi::Surface& surface, int left, int top, int width, int height) {
    for (int y = 0; y < surface.height; ++y) {
      int row = top + y;
      if (row < 0 || row >= height) continue;
      for (int x = 0; x < surface.width; ++x) {
        int column = left + x;
        if (column >= 0 && column < width) desktop_[static_cast<size_t>(row) * width + column] = surface.At(x, y);
      }
    }
  }

  // The window on top under a point of the screen, and what part of it.
  static user::Window* WindowAt(POINT point, user::FramePart& part) {
    auto windows = WindowsInZOrder();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      part = user::HitWindow(*it, point);
      if (part != user::FramePart::Outside) return *it;
    }
    return nullptr;
  }

  static user::Window* ControlAt(user::Window* top, POINT screen) {
    user::Window* hit = nullptr;
    for (user::Window* control : top->children) {
      if (!IsWindowVisible(control->handle)) continue;
      RECT r = user::ClientRectOnScreen(control);
      if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) hit = control;
    }
    return hit;
  }

  static LPARAM PointIn(HWND window, POINT screen) {
    user::Window* w = user::Find(window);
    RECT r = w ? user::ClientRectOnScreen(w) : RECT{};
    int x = screen.x - r.left, y = screen.y - r.top;
    return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
  }

  bool PressButton(POINT point, bool busy) {
    user::FramePart part;
    user::Window* window = WindowAt(point, part);
    if (!window) return false;
    switch (part) {
      case user::FramePart::Close:
        CloseTop(window, busy);
        return true;
      case user::FramePart::Caption:
      case user::FramePart::Border:
        // A window is dragged by its caption; the program sees the click too (its cancel poll).
        if (part == user::FramePart::Caption) {
          dragging_ = window->handle;
          grab_ = {point.x - window->rect.left, point.y - window->rect.top};
        }
        user::PostInput(window->handle, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return true;
      default: break;
    }
    // A control that takes no input passes the click to the window beneath it.
    user::Window* control = ControlAt(window, point);
    user::Window* target = control && IsWindowEnabled(control->handle) ? control : window;
    captured_ = target->handle;
    user::PostInput(target->handle, WM_LBUTTONDOWN, 0x0001, PointIn(target->handle, point));  // MK_LBUTTON
    return true;
  }

  bool ReleaseButton(POINT point) {
    dragging_ = nullptr;
    HWND target = captured_;
    captured_ = nullptr;
    if (!target || !user::Find(target)) return false;
    user::PostInput(target, WM_LBUTTONUP, 0, PointIn(target, point));
    return true;
  }

  void Move(POINT point) {
    if (!dragging_ || !user::Find(dragging_)) return;
    SetWindowPos(dragging_, nullptr, point.x - grab_.x, point.y - grab_.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  bool PressKey(const host::Event& event, user::Window* top, bool busy) {
    using host::Key;
    if (event.key == Key::F7 || event.key == Key::F8) {
      // The next (or the previous) disk of drive A:'s set goes into the drive.
      int disk = machine::InsertedDisk() + (event.key == Key::F8 ? 1 : -1);
      if (diskSet_ && disk >= 1) machine::InsertDisk(disk);
      pending_ = true;
      return false;
    }
    HWND target = KeyTarget(top);
    if (!target) return false;
    if (event.key == Key::Letter) {
      if (event.ctrl && event.letter == U'c') {
        CloseTop(top, busy);
        return true;
      }
      // Letters come as text; with Alt they are keys of their own.
      return event.alt && PostTypedCharacter(target, event.letter, true);
    }
    int vk = 0;
    switch (event.key) {
      case Key::Tab: vk = VK_TAB; break;
      case Key::Enter: vk = VK_RETURN; break;
      case Key::Escape: vk = VK_ESCAPE; break;
      case Key::Backspace: vk = user::VK_BACK; break;
      case Key::Delete: vk = user::VK_DELETE; break;
      case Key::Left: vk = user::VK_LEFT; break;
      case Key::Right: vk = user::VK_RIGHT; break;
      case Key::Up: vk = user::VK_UP; break;
      case Key::Down: vk = user::VK_DOWN; break;
      case Key::Home: vk = user::VK_HOME; break;
      case Key::End: vk = user::VK_END; break;
      default: return false;
    }
    PostKey(target, vk, event.shift && vk == VK_TAB, false);
    return true;
  }

  bool Type(const std::string& utf8, user::Window* top) {
    HWND target = KeyTarget(top);
    bool posted = false;
    for (size_t at = 0; at < utf8.size();) {
      char32_t c = codepage::DecodeUtf8(utf8, at);
      if (c == U' ' || c >= 0x20) posted |= PostTypedCharacter(target, c, false);
    }
    return posted;
  }

  // True when input was posted. Events that post nothing (a redraw, a drag)
  // set pending_, so that the caller reads on.
  bool Handle(const host::Event& event, user::Window* top, bool busy) {
    pending_ = false;
    POINT point{event.x, event.y};
    switch (event.kind) {
      case host::EventKind::None: return false;
      case host::EventKind::Exposed: Draw(true); pending_ = true; return false;
      case host::EventKind::Close: CloseTop(top, busy); return true;
      case host::EventKind::Key: {
        bool posted = PressKey(event, top, busy);
        pending_ = !posted;
        return posted;
      }
      case host::EventKind::Text: return Type(event.text, top);
      case host::EventKind::ButtonDown: return PressButton(point, busy);
      case host::EventKind::ButtonUp: return ReleaseButton(point);
      case host::EventKind::Motion: Move(point); pending_ = true; return false;
    }
    return false;
  }

  std::chrono::steady_clock::time_point lastFrame_{};
  std::vector<COLORREF> desktop_;
  std::string shownState_, shownTitle_;
  HWND dragging_ = nullptr, captured_ = nullptr;
  POINT grab_{};
  bool pending_ = false;
  bool diskSet_ = machine::InsertedDisk() > 0;
};

}  // namespace

std::unique_ptr<Backend> StartWindowScreen(std::string& why) {
  if (!host::Open(machine::ScreenWidth(), machine::ScreenHeight(), "Korvex", why)) return nullptr;
  return std::make_unique<WindowScreen>();
}

}  // namespace screen
