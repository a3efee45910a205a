// The message queue, the timers on the virtual clock, and the keyboard state.
// Timer and paint messages are made when the queue is looked at and holds
// nothing else, as on the platform; they never pile up.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>

#include "screen/session.h"
#include "user/window_manager.h"

namespace user {
namespace {

// A timer whose window is null is a thread timer, and its id comes from nextTimerId. due is the
// reading of Now at which it next fires.
struct Timer {
  HWND window;
  UINT id;
  UINT interval;
  DWORD due;
  TIMERPROC proc;
};

// All queue, timer and key state is shared through State(). timerLimit caps the number of timers
// across all windows, and keyDown is indexed by the low byte of the virtual key.
struct QueueState {
  std::deque<MSG> messages;
  std::vector<Timer> timers;
  DWORD clock = 0;  // the virtual clock
  bool realClock = false;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  int timerLimit = 32;
  UINT nextTimerId = 1;
  bool keyDown[256] = {};
};

QueueState& State() {
  static QueueState state;
  return state;
}

// A range of 0 to 0 means no filter, as in PeekMessage.
bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool ForWindow(HWND filter, HWND target) { return !filter || filter == target; }

// Key state changes only when a key message is removed. Peeking without removal leaves GetKeyState
// as it was.
void TrackKeys(const MSG& msg) {
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) State().keyDown[msg.wParam & 0xFF] = true;
  if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) State().keyDown[msg.wParam & 0xFF] = false;
}

// The search order is posted messages in order, then due timers, then windows that need painting.
// Timer and paint messages are made here instead of being stored, and needsPaint is not cleared
// here; the caller clears it on dispatch or in BeginPaint.
bool Take(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  auto& state = State();
  for (auto it = state.messages.begin(); it != state.messages.end(); ++it) {
    if (!ForWindow(filter, it->hwnd) || !InRange(it->message, first, last)) continue;
    *out = *it;
    if (remove) {
      state.messages.erase(it);
      TrackKeys(*out);
    }
    return true;
  }
  if (InRange(WM_TIMER, first, last)) {
    DWORD now = Now();
    for (auto& timer : state.timers) {
      if (!ForWindow(filter, timer.window) || timer.due > now) continue;
      *out = MSG{timer.window, WM_TIMER, static_cast<WPARAM>(timer.id), 0, now, {}};
      // The next due time counts from the time it was taken, so missed intervals collapse into one
      // message. With interval 100, due at 100 and taken at 350, the timer is next due at 450.
      if (remove) timer.due = now + timer.interval;
      return true;
    }
  }
  if (InRange(WM_PAINT, first, last)) {
    Window* window = FirstWindow([filter](const Window& w) {
      return w.needsPaint && ForWindow(filter, w.handle) && IsWindowVisible(w.handle);
    });
    if (window) {
      *out = MSG{window->handle, WM_PAINT, 0, 0, Now(), {}};
      return true;
    }
  }
  return false;
}

}  // namespace

// Without the real clock, time moves only by AdvanceClock. With it, the reading is the
// milliseconds since realStart.
DWORD Now() {
  auto& state = State();
  if (!state.realClock) return state.clock;
  auto elapsed = std::chrono::steady_clock::now() - state.realStart;
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void UseRealClock(bool real) {
  State().realClock = real;
  // Restarting realStart makes the real clock read from 0 again.
  State().realStart = std::chrono::steady_clock::now();
}

HCURSOR& CursorSlot() {
  static HCURSOR current = nullptr;
  return current;
}
HCURSOR CurrentCursor() { return CursorSlot(); }
void AdvanceClock(DWORD milliseconds) { State().clock += milliseconds; }  // the real clock moves by itself

// Returns -1 when there are no timers, 0 when one is overdue, and otherwise the shortest wait.
// With timers due at 120 and 150 and the time at 100, it returns 20.
long NextTimerDue() {
  long best = -1;
  DWORD now = Now();
  for (const auto& timer : State().timers) {
    long wait = timer.due > now ? static_cast<long>(timer.due - now) : 0;
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

// Unlike PostMessage, this does not check that the window exists.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State().messages.push_back(MSG{window, message, wParam, lParam, Now(), {}});
}

void SetKeyDown(int virtualKey, bool down) { State().keyDown[virtualKey & 0xFF] = down; }

// Drops a window's posted messages and its timers, so neither can reach a window that is gone.
void ForgetQueuedFor(HWND window) {
  auto& state = State();
  state.messages.erase(std::remove_if(state.messages.begin(), state.messages.end(),
                                      [&](const MSG& msg) { return msg.hwnd == window; }),
                       state.messages.end());
  state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                    [&](const Timer& timer) { return timer.window == window; }),
                     state.timers.end());
}

bool NextMessage(MSG* msg) { return Take(msg, nullptr, 0, 0, true); }

void SetTimerLimit(int timers) { State().timerLimit = timers; }

void ResetQueue() {
  bool real = State().realClock;
  // Timers, keys, the virtual clock and nextTimerId all start afresh.
  State() = QueueState{};
  State().realClock = real;  // the screen decides the kind of clock, not a reset
}

}  // namespace user

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is allowed. A handle that names no window fails.
  if (window && !user::Find(window)) return FALSE;
  user::PostInput(window, message, wParam, lParam);
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  bool removing = (remove & PM_REMOVE) != 0;
  if (user::Take(msg, window, first, last, removing)) return TRUE;
  // The program polls while it is busy: input the script holds back for this
  // moment arrives now.
  while (screen::PollStep()) {
    if (user::Take(msg, window, first, last, removing)) return TRUE;
  }
  return FALSE;
}

// Only letters, digits, space, Enter, Esc, Tab and Backspace make characters. The key 'A' gives
// 'a' unless Shift is down.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int key = msg->wParam & 0xFF;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  int c = 0;
  if (key >= 'A' && key <= 'Z')
    c = shift ? key : tolower(key);
  else if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB ||
           key == user::VK_BACK)
    c = key;
  if (!c) return FALSE;
  UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // The character comes next, before anything queued after the key.
  user::State().messages.push_front(MSG{msg->hwnd, charMessage, static_cast<WPARAM>(c), msg->lParam, msg->time, {}});
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  // A timer that has a callback gets its message there and not in the window procedure.
  if (msg->message == WM_TIMER) {
    for (const auto& timer : user::State().timers)
      if (timer.window == msg->hwnd && timer.id == msg->wParam && timer.proc) {
        timer.proc(msg->hwnd, WM_TIMER, timer.id, msg->time);
        return 0;
      }
  }
  LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window procedure that answers WM_PAINT without painting would get it
  // again and again; its window counts as painted.
  if (msg->message == WM_PAINT)
    if (auto* window = user::Find(msg->hwnd)) window->needsPaint = false;
  return result;
}

// A zero interval becomes 1 ms. Resetting an existing window timer with the same id does not count
// against the limit, while a thread timer always gets a new id and the given id is ignored.
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc) {
  auto& state = user::State();
  if (window && !user::Find(window)) return 0;
  UINT interval = milliseconds ? milliseconds : 1;
  DWORD now = user::Now();
  if (window) {
    for (auto& timer : state.timers)
      if (timer.window == window && timer.id == id) {
        timer = {window, id, interval, now + interval, proc};
        return id;
      }
  }
  if (static_cast<int>(state.timers.size()) >= state.timerLimit) return 0;
  if (!window) id = state.nextTimerId++;
  state.timers.push_back({window, id, interval, now + interval, proc});
  return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT id) {
  // Only the first timer that matches is removed. Thread timers are matched with a null window.
  auto& timers = user::State().timers;
  auto it = std::find_if(timers.begin(), timers.end(),
                         [&](const user::Timer& timer) { return timer.window == window && timer.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

DWORD GetTickCount() { return user::Now(); }

// Only the high bit reports a key that is down; no toggle state is kept.
int GetKeyState(int virtualKey) { return user::State().keyDown[virtualKey & 0xFF] ? -32768 : 0; }

HCURSOR LoadCursor(HINSTANCE, LPCSTR cursorName) {
  // System cursors only; their handle is derived from the resource number.
  auto number = reinterpret_cast<uintptr_t>(cursorName);
  // Only resource numbers from 32512 to 32650 are accepted, and the number itself serves as the
  // handle.
  if (number < 32512 || number > 32650) return nullptr;
  return reinterpret_cast<HCURSOR>(number);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = user::CurrentCursor();
  user::CursorSlot() = cursor;
  return previous;
}
