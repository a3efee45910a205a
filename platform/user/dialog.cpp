// Modal dialogs from in-memory templates, the dialog manager's keyboard
// handling, and the modal loop that dialogs and message boxes share. The
// loop is exception-safe: whatever leaves a dialog or window procedure
// unwinds through it, and the dialog's windows, timers and place on the
// modal stack go with it.
#include <algorithm>
#include <cctype>

#include "kernel/heap_control.h"
#include "kernel/kernel.h"
#include "screen/session.h"
#include "user/dialog_template.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Whether a control takes input; its dialog may not be shown yet.
bool Usable(const Window* control) { return (control->style & WS_VISIBLE) && !(control->style & WS_DISABLED); }

bool IsTabStop(const Window* control) { return (control->style & WS_TABSTOP) && Usable(control); }

Window* FirstTabStop(Window* dialog) {
  for (auto* child : dialog->children)
    if (IsTabStop(child)) return child;
  return nullptr;
}

void FocusControl(Window* control) {
  HWND handle = control->handle;
  SetFocus(handle);
  // Entering an edit field by keyboard selects its text.
  if (auto* still = Find(handle); still && still->kind == ControlKind::Edit) SendMessage(handle, EM_SETSEL, 0, -1);
}

Window* FocusedChild(Window* dialog) {
  Window* focus = FocusSlot();
  return focus && focus != dialog && IsDescendant(focus, dialog) ? focus : nullptr;
}

void MoveFocus(Window* dialog, bool backwards) {
  std::vector<Window*> stops;
  for (auto* child : dialog->children)
    if (IsTabStop(child)) stops.push_back(child);
  if (stops.empty()) return;
  Window* current = FocusedChild(dialog);
  size_t index = 0;
  bool found = false;
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == current) index = i, found = true;
  size_t next = !found ? (backwards ? stops.size() - 1 : 0)
                       : (backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size());
  FocusControl(stops[next]);
}

void MoveBetweenButtons(Window* dialog, bool backwards) {
  std::vector<Window*> buttons;
  for (auto* child : dialog->children)
    if (child->kind == ControlKind::Button && Usable(child)) buttons.push_back(child);
  if (buttons.empty()) return;
  Window* current = FocusedChild(dialog);
  auto at = std::find(buttons.begin(), buttons.end(), current);
  size_t index = at == buttons.end() ? 0 : static_cast<size_t>(at - buttons.begin());
  size_t next = at == buttons.end() ? 0 : (backwards ? index + buttons.size() - 1 : index + 1) % buttons.size();
  SetFocus(buttons[next]->handle);
}

void SendCommand(Window* dialog, int id) {
  HWND control = GetDlgItem(dialog->handle, id);
  if (control && !IsWindowEnabled(control)) return;  // a disabled button does nothing
  LPARAM lParam = static_cast<LPARAM>(HandleWord(control) | (static_cast<DWORD>(BN_CLICKED) << 16));
  SendMessage(dialog->handle, WM_COMMAND, static_cast<WPARAM>(id), lParam);
}

bool ActivateMnemonic(Window* dialog, char letter) {
  char wanted = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  auto& children = dialog->children;
  // The search starts behind the focus, so that a letter used twice reaches both.
  size_t start = 0;
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i] == FocusSlot()) start = i + 1;
  for (size_t n = 0; n < children.size(); ++n) {
    size_t i = (start + n) % children.size();
    Window* control = children[i];
    if (Mnemonic(control) != wanted || !Usable(control)) continue;
    if (control->kind == ControlKind::Button) {
      HWND handle = control->handle;
      SetFocus(handle);
      if (auto* still = Find(handle)) ClickButton(still);
    } else {
      // A label hands the focus to the next control that takes it.
      for (size_t k = i + 1; k < children.size(); ++k)
        if (children[k]->kind != ControlKind::Static && Usable(children[k])) {
          FocusControl(children[k]);
          break;
        }
    }
    return true;
  }
  return false;
}

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYDOWN && message <= 0x0108) ||        // keys and characters
         (message >= WM_MOUSEMOVE && message <= 0x0209) ||      // mouse in the client area
         (message >= WM_NCMOUSEMOVE && message <= 0x00A9);      // mouse on the frame
}

}  // namespace

ModalGuard::~ModalGuard() {
  try {
    if (Window* record = Find(window)) PopModal(record);
    if (owner && ownerWasEnabled) EnableWindow(owner, TRUE);
    if (Find(window)) DestroyWindow(window);
    if (Window* ownerRecord = Find(owner)) {
      Window* last = ownerRecord->lastFocus;
      SetFocus(last && !(last->style & WS_DISABLED) ? last->handle : owner);
    }
  } catch (...) {
    // A procedure that throws while its window is being torn down cannot
    // stop the teardown; the exception already on its way is the one that counts.
  }
}

bool HandleDialogMessage(Window* dialog, const MSG& msg) {
  Window* target = Find(msg.hwnd);
  if (!target || !IsDescendant(target, dialog)) return false;
  switch (msg.message) {
    case WM_KEYDOWN:
      switch (msg.wParam) {
        case VK_TAB:
          MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0);
          return true;
        case VK_RETURN: {
          Window* focus = FocusedChild(dialog);
          bool pushButton = focus && focus->kind == ControlKind::Button &&
                            ((focus->style & 0x0F) == BS_PUSHBUTTON || (focus->style & 0x0F) == BS_DEFPUSHBUTTON);
          int id = pushButton ? focus->id : LOWORD(SendMessage(dialog->handle, DM_GETDEFID, 0, 0));
          SendCommand(dialog, id);
          return true;
        }
        case VK_ESCAPE:
          SendCommand(dialog, IDCANCEL);
          return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          // Arrows step between the buttons; an edit field keeps them for its caret.
          if (SendMessage(msg.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS) return false;
          MoveBetweenButtons(dialog, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
          return true;
        }
        default:
          return false;
      }
    case WM_CHAR:
      if (SendMessage(msg.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) return false;
      return isalnum(static_cast<unsigned char>(msg.wParam)) && ActivateMnemonic(dialog, static_cast<char>(msg.wParam));
    case WM_SYSCHAR:
      return ActivateMnemonic(dialog, static_cast<char>(msg.wParam));
    default:
      return false;
  }
}

void RunModalLoop(Window* dialog) {
  HWND handle = dialog->handle;
  PushModal(dialog);
  // A queue that never runs dry (a procedure posting to itself forever)
  // would keep the loop from ever asking for input: that ends the task.
  constexpr long kBusyLimit = 1000000;
  long busy = 0;
  for (;;) {
    Window* window = Find(handle);
    if (!window || window->ended) break;
    MSG msg;
    if (NextMessage(&msg)) {
      if (++busy > kBusyLimit) screen::QueueNeverEmpties(window);
      // Keys and clicks meant for a window the modal one disables (its owner
      // and the owner's controls) are thrown away, as the platform does.
      Window* target = Find(msg.hwnd);
      if (IsInputMessage(msg.message) && target && !IsDescendant(target, window)) continue;
      if (!HandleDialogMessage(window, msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      continue;
    }
    busy = 0;
    screen::Idle(window);
  }
}

LRESULT DialogWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* dialog = Find(handle);
  if (!dialog) return 0;
  if (dialog->dialogProc) {
    BOOL handled = dialog->dialogProc(handle, message, wParam, lParam);
    if (handled || message == WM_INITDIALOG) return handled;
    dialog = Find(handle);
    if (!dialog) return 0;
  }
  switch (message) {
    case DM_GETDEFID:
      return static_cast<LRESULT>(static_cast<WORD>(dialog->defaultId) | (static_cast<DWORD>(DC_HASDEFID) << 16));
    case DM_SETDEFID:
      dialog->defaultId = wParam;
      return TRUE;
    case WM_CLOSE:
      PostMessage(handle, WM_COMMAND, IDCANCEL, 0);
      return 0;
    default:
      return DefWindowProc(handle, message, wParam, lParam);
  }
}

}  // namespace user

using user::Find;
using user::Window;

int DialogBoxIndirect(HINSTANCE, HGLOBAL dialogTemplate, HWND owner, DLGPROC dialogProc) {
  auto* bytes = static_cast<const BYTE*>(GlobalLock(dialogTemplate));
  if (!bytes) return -1;
  auto parsed = user::ParseDialogTemplate(bytes, kernel::GlobalBlockSize(dialogTemplate));
  GlobalUnlock(dialogTemplate);
  if (!parsed) return -1;
  Window* ownerWindow = user::TopLevelOf(Find(owner));
  HWND ownerHandle = ownerWindow ? ownerWindow->handle : nullptr;

  // The template places the dialog relative to its owner's client area.
  RECT origin = ownerWindow ? user::ClientRectOnScreen(ownerWindow) : RECT{0, 0, 0, 0};
  int left = origin.left + user::DialogXToPixels(parsed->x), top = origin.top + user::DialogYToPixels(parsed->y);
  RECT client{left, top, left + user::DialogXToPixels(parsed->cx), top + user::DialogYToPixels(parsed->cy)};
  Window* dialog = user::CreateWindowRecord(parsed->className.empty() ? "#32770" : parsed->className,
                                            parsed->caption, parsed->style & ~WS_VISIBLE, client, nullptr,
                                            ownerWindow, 0);
  if (!dialog) return -1;
  HWND handle = dialog->handle;
  user::ModalGuard guard{handle, ownerHandle, ownerHandle && IsWindowEnabled(ownerHandle)};
  dialog->kind = user::ControlKind::Dialog;
  dialog->proc = user::DialogWindowProc;
  dialog->dialogProc = dialogProc;
  for (const auto& item : parsed->items) {
    RECT rect{user::DialogXToPixels(item.x), user::DialogYToPixels(item.y), user::DialogXToPixels(item.x + item.cx),
              user::DialogYToPixels(item.y + item.cy)};
    Window* parent = Find(handle);
    if (!parent) return -1;
    Window* control = user::CreateWindowRecord(item.className, item.text, item.style, rect, parent, nullptr, item.id);
    if (!control) return -1;  // an unknown class: the dialog cannot be made
    if (control->kind == user::ControlKind::Button && (item.style & 0x0F) == BS_DEFPUSHBUTTON)
      Find(handle)->defaultId = item.id;
  }
  if (ownerHandle && guard.ownerWasEnabled) EnableWindow(ownerHandle, FALSE);

  Window* first = user::FirstTabStop(Find(handle));
  LRESULT setFocus = SendMessage(handle, WM_INITDIALOG, user::HandleWord(first ? first->handle : nullptr), 0);
  dialog = Find(handle);
  if (!dialog) return -1;
  if (setFocus) {
    // The first tab stop as it is after the dialog procedure had its say.
    if (Window* firstNow = user::FirstTabStop(dialog))
      user::FocusControl(firstNow);
    else
      SetFocus(handle);
  }
  dialog = Find(handle);
  if (!dialog) return -1;
  dialog->style |= WS_VISIBLE;  // a modal dialog is shown whatever its template says
  screen::RecordDialog(true, dialog, nullptr);
  try {
    if (!dialog->ended) user::RunModalLoop(dialog);
  } catch (...) {
    if (Window* abandoned = Find(handle)) screen::RecordDialog(false, abandoned, nullptr);
    throw;
  }
  dialog = Find(handle);
  if (!dialog) return -1;
  int result = dialog->result;
  screen::RecordDialog(false, dialog, &result);
  return result;
}

void EndDialog(HWND handle, int result) {
  if (Window* dialog = Find(handle)) {
    dialog->ended = true;
    dialog->result = result;
  }
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* window = Find(dialog);
  if (!window) return nullptr;
  for (auto* child : window->children)
    if (static_cast<WORD>(child->id) == static_cast<WORD>(id)) return child->handle;
  return nullptr;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) { SetWindowText(GetDlgItem(dialog, id), text); }

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL InitApp(HINSTANCE) { return TRUE; }
