// Window records, classes, the focus and the geometry of windows.
#include <strings.h>

#include <algorithm>
#include <deque>
#include <map>

#include "gdi/canvas.h"
#include "gdi/surface.h"
#include "kernel/kernel.h"
#include "machine/machine.h"
#include "user/window_manager.h"

namespace user {
namespace {

// The registry key is the upper-cased name, so lookups ignore case, while name keeps the spelling
// given to RegisterClass and becomes Window::className.
struct ClassRecord {
  WNDCLASS wndClass{};
  std::string name;
};

struct Registry {
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  std::deque<uintptr_t> freeHandles;  // reused oldest first, so stale handles stay dead long
  // Fresh handles start at 0x0100 and never reach 0. NewHandle returns 0 on exhaustion, and
  // CreateWindowRecord takes that as failure.
  uintptr_t nextHandle = 0x0100;
  std::map<std::string, ClassRecord> classes;  // upper-case name
  Window* focus = nullptr;
  std::vector<Window*> modalStack;
};

// This is a function-local static built on first use, so callers in other translation units cannot
// reach the registry before it exists.
Registry& State() {
  static Registry registry;
  return registry;
}

// Each char goes through unsigned char because toupper is undefined for negative values other than
// EOF.
std::string Upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// Fresh values are issued first, from 0x0100 up to 0xFFEF (65264 of them). Only then are destroyed
// handles reused, in the order they were freed, and 0 comes back once the free list is also empty.
uintptr_t NewHandle() {
  auto& state = State();
  // Handles are 16-bit values, as on the platform; they travel in a WPARAM.
  if (state.nextHandle < 0xFFF0) return state.nextHandle++;
  if (state.freeHandles.empty()) return 0;
  uintptr_t handle = state.freeHandles.front();
  state.freeHandles.pop_front();
  return handle;
}

// WM_DESTROY reaches the window before any of its children or owned windows go. The procedure may
// destroy the window itself, hence the fresh Find. Only after that are children, owned windows,
// queued messages, the modal entry and every lastFocus pointing here dropped, and the handle joins
// the free list.
void DestroyRecord(Window* window) {
  auto& state = State();
  HWND handle = window->handle;
  if (state.focus && IsDescendant(state.focus, window)) state.focus = nullptr;
  SendMessage(handle, WM_DESTROY, 0, 0);
  window = Find(handle);
  if (!window) return;
  // The loop walks a copy because each recursive call erases the child from this vector.
  for (Window* child : std::vector<Window*>(window->children)) DestroyRecord(child);
  // Windows it owns go with it.
  for (Window* other : AllWindows())
    if (other->owner == window) DestroyRecord(other);
  ForgetQueuedFor(handle);
  PopModal(window);
  if (window->parent) {
    auto& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  for (auto& [value, other] : state.windows)
    if (other->lastFocus == window) other->lastFocus = nullptr;
  // The value goes to the back of the free list, so NewHandle hands out the longest-dead handles
  // first.
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  state.windows.erase(value);
  state.freeHandles.push_back(value);
}

}  // namespace

// Destroyed handles are erased from the map, so they give nullptr until NewHandle issues the value
// again.
Window* Find(HWND handle) {
  auto& windows = State().windows;
  auto found = windows.find(reinterpret_cast<uintptr_t>(handle));
  return found == windows.end() ? nullptr : found->second.get();
}

// The map orders windows by handle value; while handles come fresh from NewHandle, that is
// creation order.
std::vector<Window*> AllWindows() {
  std::vector<Window*> all;
  for (auto& [value, window] : State().windows) all.push_back(window.get());
  return all;
}

// This walks the map directly, so pick must not create or destroy windows while it runs.
Window* FirstWindow(const std::function<bool(const Window&)>& pick) {
  for (auto& [value, window] : State().windows)
    if (pick(*window)) return window.get();
  return nullptr;
}

Window* TopLevelOf(Window* window) {
  while (window && window->parent) window = window->parent;
  return window;
}

// This follows parent links only, so a window merely owned by ancestor does not count as its
// descendant.
bool IsDescendant(const Window* window, const Window* ancestor) {
  for (; window; window = window->parent)
    if (window == ancestor) return true;
  return false;
}

// The built-in names, including the dialog class "#32770", count as existing, so RegisterClass
// refuses them.
bool ClassExists(const std::string& className) {
  std::string upper = Upper(className);
  return upper == "BUTTON" || upper == "EDIT" || upper == "STATIC" || upper == "#32770" ||
         State().classes.count(upper);
}

// An empty class name also makes a dialog. Built-in kinds get no extra bytes; a registered class
// gets cbWndExtra zeroed bytes. The record enters the map and its parent's children before
// WM_CREATE, so the procedure can already Find itself. Only custom classes get WM_CREATE, and a
// result of -1 destroys the window again and yields nullptr.
Window* CreateWindowRecord(const std::string& className, const std::string& text, DWORD style, const RECT& rect,
                           Window* parent, Window* owner, int id) {
  auto window = std::make_unique<Window>();
  std::string upper = Upper(className);
  if (upper == "BUTTON") {
    window->kind = ControlKind::Button, window->className = "Button", window->proc = ButtonProc;
  } else if (upper == "EDIT") {
    window->kind = ControlKind::Edit, window->className = "Edit", window->proc = EditProc;
  } else if (upper == "STATIC") {
    window->kind = ControlKind::Static, window->className = "Static", window->proc = StaticProc;
  } else if (upper == "#32770" || upper.empty()) {
    window->kind = ControlKind::Dialog, window->className = "Dialog", window->proc = DialogWindowProc;
  } else {
    auto found = State().classes.find(upper);
    if (found == State().classes.end()) return nullptr;
    window->className = found->second.name;
    window->proc = found->second.wndClass.lpfnWndProc;
    window->extra.assign(std::max(0, found->second.wndClass.cbWndExtra), 0);
  }
  uintptr_t value = NewHandle();
  if (!value) return nullptr;
  window->handle = reinterpret_cast<HWND>(value);
  window->text = text;
  window->caret = text.size();
  window->style = style;
  window->rect = rect;
  window->parent = parent;
  // Only a top-level window keeps an owner; a child has its parent instead, and its owner stays
  // null.
  window->owner = parent ? nullptr : owner;
  window->id = id;
  window->needsPaint = true;
  // Example at 96 dpi with WS_CAPTION: client {10, 20, 110, 70} becomes {6, -2, 114, 74}. The top
  // moves up by the 18-pixel caption, and all four sides move out by the 4-pixel frame.
  if (!parent) {
    // The window's rect covers the frame around the client area it was given.
    if (style & WS_CAPTION) window->rect.top -= CaptionHeight();
    window->rect.left -= FrameWidth();
    window->rect.top -= FrameWidth();
    window->rect.right += FrameWidth();
    window->rect.bottom += FrameWidth();
    window->canvas = std::make_shared<gdi::Canvas>();
    window->surface = std::make_shared<gdi::Surface>();
  }
  Window* created = window.get();
  State().windows.emplace(value, std::move(window));
  if (parent) parent->children.push_back(created);
  if (created->kind == ControlKind::Custom && SendMessage(created->handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(created->handle);
    return nullptr;
  }
  return created;
}

int FrameWidth() { return 4; }
int CaptionHeight() { return BaseUnits().y + 5; }

// This undoes the frame that CreateWindowRecord added. A child's rect is offset by its parent's
// client origin, recursively up to the top-level window.
RECT ClientRectOnScreen(const Window* window) {
  if (window->parent) {
    RECT parent = ClientRectOnScreen(window->parent);
    return {parent.left + window->rect.left, parent.top + window->rect.top, parent.left + window->rect.right,
            parent.top + window->rect.bottom};
  }
  RECT client = window->rect;
  client.left += FrameWidth();
  client.right -= FrameWidth();
  client.bottom -= FrameWidth();
  client.top += FrameWidth() + ((window->style & WS_CAPTION) ? CaptionHeight() : 0);
  return client;
}

// Adding 48 before dividing by 96 rounds to the nearest pixel: at 96 dpi the base is 6 by 13, and
// at 120 dpi it is (720+48)/96 = 8 by (1560+48)/96 = 16.
POINT BaseUnits() {
  // The 8-point dialog font: 6 by 13 pixels at 96 dots per inch, scaled.
  int dpi = machine::ScreenDpi();
  return {(6 * dpi + 48) / 96, (13 * dpi + 48) / 96};
}

// As MulDiv does it: rounded to the nearest pixel.
int DialogXToPixels(int units) { return (units * BaseUnits().x * 2 + 4) / 8; }
// X pixels are units * base.x / 4 and Y pixels are units * base.y / 8, each rounded half up. With
// base.x 6, 3 units give (36+4)/8 = 5 for the exact 4.5; with base.y 13, 8 units give (208+8)/16 =
// 13.
int DialogYToPixels(int units) { return (units * BaseUnits().y * 2 + 8) / 16; }

const std::vector<Window*>& ModalStack() { return State().modalStack; }
Window* TopModal() { return State().modalStack.empty() ? nullptr : State().modalStack.back(); }
void PushModal(Window* window) { State().modalStack.push_back(window); }
// Removes every occurrence and does nothing when the window is absent, so DestroyRecord may call
// it for any window.
void PopModal(Window* window) {
  auto& stack = State().modalStack;
  stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
}

// nextHandle is not reset, so windows created after a reset get values above all earlier ones; the
// freed values come back only once fresh ones run out.
void ResetWindowSystem() {
  auto& state = State();
  state.modalStack.clear();
  state.focus = nullptr;
  // Drop the records without calling into window procedures of a past test.
  // Their handles are not handed out again soon, so that a handle kept from
  // an earlier session stays invalid instead of naming a new window.
  for (auto& [value, window] : state.windows) state.freeHandles.push_back(value);
  state.windows.clear();
  state.classes.clear();
  CursorSlot() = nullptr;
  ResetQueue();
}

Window*& FocusSlot() { return State().focus; }

}  // namespace user

using user::Find;
using user::Window;

// Fails for a null structure, class name or procedure, for a built-in name, and for a name already
// registered under any case.
BOOL RegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return FALSE;
  std::string name = windowClass->lpszClassName;
  if (user::ClassExists(name)) return FALSE;
  user::State().classes[user::Upper(name)] = {*windowClass, name};
  return TRUE;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// -12 is GWW_ID. Bytes are read little-endian: extra bytes 0x34 then 0x12 at the offset give
// 0x1234.
WORD GetWindowWord(HWND handle, int offset) {
  constexpr int GWW_ID = -12;
  auto* window = Find(handle);
  if (!window) return 0;
  if (offset == GWW_ID) return static_cast<WORD>(window->id);
  if (offset < 0 || static_cast<size_t>(offset) + 2 > window->extra.size()) return 0;
  return static_cast<WORD>(window->extra[offset] | (window->extra[offset + 1] << 8));
}

WORD SetWindowWord(HWND handle, int offset, WORD value) {
  auto* window = Find(handle);
  if (!window || offset < 0 || static_cast<size_t>(offset) + 2 > window->extra.size()) return 0;
  WORD previous = GetWindowWord(handle, offset);
  window->extra[offset] = LOBYTE(value);
  window->extra[offset + 1] = HIBYTE(value);
  return previous;
}

BOOL ShowWindow(HWND handle, int command) {
  auto* window = Find(handle);
  if (!window) return FALSE;
  BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  if (show)
    window->style |= WS_VISIBLE;
  else
    window->style &= ~WS_VISIBLE;
  window->needsPaint = true;
  if (!show && user::FocusSlot() && user::IsDescendant(user::FocusSlot(), window)) user::FocusSlot() = nullptr;
  SendMessage(handle, WM_SHOWWINDOW, show, 0);
  return wasVisible;
}

// A window counts as visible only when it and every parent carry WS_VISIBLE; the owner of a
// top-level window is not consulted.
BOOL IsWindowVisible(HWND handle) {
  for (auto* window = Find(handle); window; window = window->parent)
    if (!(window->style & WS_VISIBLE)) return FALSE;
  return Find(handle) != nullptr;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
  auto* window = Find(handle);
  if (!window) return FALSE;
  BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
  if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
  if (enable)
    window->style &= ~WS_DISABLED;
  else
    window->style |= WS_DISABLED;
  window->needsPaint = true;
  if (!enable && user::FocusSlot() && user::IsDescendant(user::FocusSlot(), window)) user::FocusSlot() = nullptr;
  SendMessage(handle, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle) {
  auto* window = Find(handle);
  return window && !(window->style & WS_DISABLED);
}

BOOL DestroyWindow(HWND handle) {
  auto* window = Find(handle);
  if (!window) return FALSE;
  user::DestroyRecord(window);
  return TRUE;
}

HWND GetParent(HWND handle) {
  auto* window = Find(handle);
  if (!window) return nullptr;
  if (window->parent) return window->parent->handle;
  return window->owner ? window->owner->handle : nullptr;
}

void SetWindowText(HWND handle, LPCSTR text) {
  // Texts are kept by the window manager: a 32-bit LPARAM cannot carry a
  // host pointer, so WM_SETTEXT is not sent.
  auto* window = Find(handle);
  if (!window) return;
  window->text = text ? text : "";
  window->caret = window->text.size();
  window->needsPaint = true;
}

// The buffer is emptied before the handle is checked, so an unknown handle leaves an empty string.
// lstrcpyn cuts the text to size - 1 characters, and the length returned is that of what was
// copied.
int GetWindowText(HWND handle, LPSTR buffer, int size) {
  auto* window = Find(handle);
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!window) return 0;
  lstrcpyn(buffer, window->text.c_str(), size);
  return lstrlen(buffer);
}

// A top-level rect includes the frame. A child has no frame, so its screen rect is its client rect
// on the screen.
void GetWindowRect(HWND handle, RECT* rect) {
  auto* window = Find(handle);
  if (!window || !rect) return;
  if (!window->parent) {
    *rect = window->rect;
    return;
  }
  *rect = user::ClientRectOnScreen(window);
}

void GetClientRect(HWND handle, RECT* rect) {
  auto* window = Find(handle);
  if (!window || !rect) return;
  RECT client = user::ClientRectOnScreen(window);
  *rect = {0, 0, client.right - client.left, client.bottom - client.top};
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int cx, int cy, UINT flags) {
  constexpr UINT SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
  auto* window = Find(handle);
  if (!window) return FALSE;
  RECT& r = window->rect;
  // A move keeps the width and height; a resize then measures cx and cy from the possibly new left
  // and top. For a top-level window, x and y place the outer frame, not the client area.
  if (!(flags & SWP_NOMOVE)) {
    int width = r.right - r.left, height = r.bottom - r.top;
    r = {x, y, x + width, y + height};
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(handle, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(handle, SW_HIDE);
  window->needsPaint = true;
  return TRUE;
}

HWND SetFocus(HWND handle) {
  Window* previous = user::FocusSlot();
  HWND previousHandle = previous ? previous->handle : nullptr;
  auto* window = Find(handle);
  if (handle && !window) return nullptr;
  if (window == previous) return previousHandle;
  // WM_KILLFOCUS carries the window gaining the focus, and WM_SETFOCUS carries the one losing it.
  if (previous) SendMessage(previousHandle, WM_KILLFOCUS, user::HandleWord(handle), 0);
  // The window may have gone while it lost the focus.
  window = Find(handle);
  user::FocusSlot() = window;
  if (window) {
    if (auto* top = user::TopLevelOf(window); top != window) top->lastFocus = window;
    SendMessage(handle, WM_SETFOCUS, user::HandleWord(previousHandle), 0);
  }
  return previousHandle;
}

HWND GetFocus() { return user::FocusSlot() ? user::FocusSlot()->handle : nullptr; }

int GetSystemMetrics(int index) {
  constexpr int SM_CYCAPTION = 4;
  switch (index) {
    case SM_CXSCREEN: return machine::ScreenWidth();
    case SM_CYSCREEN: return machine::ScreenHeight();
    case SM_CYCAPTION: return user::CaptionHeight();
    default: return 0;
  }
}

DWORD GetSysColor(int index) {
  // The platform's default colour schemes; COLORREF is 00BBGGRRh. Windows 95
  // greys the menus, the inactive captions and the workspace that 3.1 shows white.
  static const DWORD kWindows31[] = {
      0xC0C0C0, 0x808000, 0x800000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF,
      0xC0C0C0, 0xC0C0C0, 0xFFFFFF, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000, 0x000000,
      0xFFFFFF,
  };
  static const DWORD kWindows95[] = {
      0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF,
      0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000, 0xC0C0C0,
      0xFFFFFF,
  };
  static_assert(std::size(kWindows31) == std::size(kWindows95));
  if (index < 0 || static_cast<size_t>(index) >= std::size(kWindows31)) return 0;
  // The minor version is in the high byte, so 3.95 gives 95 there and selects the second table,
  // while 3.10 gives 10 and keeps the first.
  bool windows95 = HIBYTE(machine::VersionWord()) >= 95;  // version 3.95
  return windows95 ? kWindows95[index] : kWindows31[index];
}

HWND GetLastActivePopup(HWND handle) {
  auto* window = Find(handle);
  if (!window) return nullptr;
  const auto& stack = user::ModalStack();
  // Scans from the innermost modal window outward and returns the first one whose owner chain
  // reaches window. Reaching window itself stops the scan, and window's own handle comes back.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (*it == window) break;
    for (Window* owner = (*it)->owner; owner; owner = owner->owner)
      if (owner == window) return (*it)->handle;
  }
  return handle;
}

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* window = Find(handle);
  // This is a direct synchronous call into the procedure; an unknown handle or a window without a
  // procedure gives 0.
  if (!window || !window->proc) return 0;
  return window->proc(handle, message, wParam, lParam);
}
