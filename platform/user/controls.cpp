// The standard controls the dialog templates use: static texts, edit fields
// and buttons (push, default push, automatic check box).
#include <algorithm>
#include <cctype>

#include "gdi/canvas.h"
#include "user/look.h"
#include "user/render.h"
#include "user/window_manager.h"

namespace user {
namespace {

int ButtonType(const Window* button) { return button->style & 0x0F; }
// The button type is the low four bits of the style. Type 0x02 counts as a check box as well as
// BS_AUTOCHECKBOX, but only BS_AUTOCHECKBOX toggles itself when clicked.
bool IsCheckBox(const Window* button) { return ButtonType(button) == 0x02 || ButtonType(button) == BS_AUTOCHECKBOX; }

// Sends WM_COMMAND to the parent, with the control's id as wParam and, in lParam, the handle's
// word low and the code high. A control without a parent notifies nobody.
void Notify(Window* control, WPARAM code) {
  if (!control->parent) return;
  LPARAM lParam = static_cast<LPARAM>(HandleWord(control->handle) | (static_cast<DWORD>(code) << 16));
  SendMessage(control->parent->handle, WM_COMMAND, static_cast<WPARAM>(control->id), lParam);
}

// The control is looked up only after BeginPaint, so a control gone by then is not drawn.
LRESULT PaintControl(HWND handle) {
  PAINTSTRUCT paint;
  BeginPaint(handle, &paint);
  if (auto* control = Find(handle)) DrawStandardControl(control);
  EndPaint(handle, &paint);
  return 0;
}

}  // namespace

// Drops each '&' that has a character after it and keeps that character: "&&" shows one '&' and
// "&File" shows "File". A trailing '&' stays. A static with SS_NOPREFIX shows its text unchanged.
std::string ShownText(const Window* window) {
  bool prefixes = !(window->kind == ControlKind::Static && (window->style & SS_NOPREFIX));
  if (!prefixes) return window->text;
  std::string shown;
  for (size_t i = 0; i < window->text.size(); ++i) {
    if (window->text[i] == '&' && i + 1 < window->text.size()) ++i;
    shown += window->text[i];
  }
  return shown;
}

// Returns, upper-cased, the character after the first single '&'. Pairs of "&&" are skipped, so
// "A&&B &c" gives 'C'. Zero when there is none or when prefixes are off.
char Mnemonic(const Window* window) {
  if (window->kind == ControlKind::Static && (window->style & SS_NOPREFIX)) return 0;
  const std::string& text = window->text;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// Toggles an automatic check box, marks the button for repainting, and reports BN_CLICKED to the
// parent if Find still knows the handle.
void ClickButton(Window* button) {
  HWND handle = button->handle;
  if (ButtonType(button) == BS_AUTOCHECKBOX) button->checked = !button->checked;
  button->needsPaint = true;
  if (auto* still = Find(handle)) Notify(still, BN_CLICKED);
}

LRESULT ButtonProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* button = Find(handle);
  if (!button) return 0;
  switch (message) {
    case WM_PAINT: return PaintControl(handle);
    case WM_GETDLGCODE:
      if (IsCheckBox(button)) return DLGC_BUTTON;
      return DLGC_BUTTON | (ButtonType(button) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_GETCHECK: return button->checked;
    case BM_SETCHECK:
      button->checked = wParam ? 1 : 0;
      button->needsPaint = true;
      return 0;
    // State bits: 1 checked, 4 pressed, 8 focused.
    case BM_GETSTATE: return (button->checked ? 1 : 0) | (button->pressed ? 4 : 0) | (GetFocus() == handle ? 8 : 0);
    case BM_SETSTATE:
      button->pressed = wParam != 0;
      return 0;
    case BM_SETSTYLE:
      // Only the low word of the style is replaced and the high word stays. The button repaints
      // only when lParam's low word is nonzero.
      button->style = (button->style & ~0xFFFFu) | (wParam & 0xFFFF);
      if (LOWORD(lParam)) button->needsPaint = true;
      return 0;
    case WM_LBUTTONDOWN:
      button->pressed = true;
      button->needsPaint = true;
      SetFocus(handle);
      return 0;
    // Clicks only if a WM_LBUTTONDOWN on this button set pressed. lParam holds client coordinates
    // as signed 16-bit words, so a release at x = 0xFFFB reads as -5 and is outside.
    case WM_LBUTTONUP: {
      if (!button->pressed) return 0;
      button->pressed = false;
      button->needsPaint = true;
      // Let go outside the button: no click.
      RECT client;
      GetClientRect(handle, &client);
      int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (x < client.left || x >= client.right || y < client.top || y >= client.bottom) return 0;
      ClickButton(button);
      return 0;
    }
    // Space presses on key down and clicks on key up. Losing the focus in between clears pressed,
    // so that key up clicks nothing.
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) button->pressed = true;
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && button->pressed) {
        button->pressed = false;
        ClickButton(button);
      }
      return 0;
    case WM_KILLFOCUS:
      button->pressed = false;
      return 0;
    default: return DefWindowProc(handle, message, wParam, lParam);
  }
}

LRESULT EditProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* edit = Find(handle);
  if (!edit) return 0;
  std::string& text = edit->text;
  size_t& caret = edit->caret;
  // The caret is clamped to the text's length before each message, so a text shortened elsewhere
  // can't leave it past the end.
  caret = std::min(caret, text.size());
  switch (message) {
    case WM_PAINT: return PaintControl(handle);
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_LIMITTEXT:
      // A limit of zero means 0xFFFF characters.
      edit->textLimit = wParam ? wParam : 0xFFFF;
      return 0;
    case EM_SETSEL:
      // Whatever range is asked for, the whole text becomes the selection and the caret goes to
      // its end.
      edit->replaceOnType = true;  // the dialog manager selects everything when tabbing in
      caret = text.size();
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(handle);
      // On a screen of pixels the click places the caret where it points.
      if (gdi::DrawsPixels())
        if (auto* still = Find(handle)) {
          // The click's x, a signed 16-bit word of lParam, picks the character index, and the
          // selection ends.
          still->caret = EditIndexAt(still, static_cast<short>(LOWORD(lParam)));
          still->replaceOnType = false;
          still->needsPaint = true;
        }
      return 0;
    case WM_KILLFOCUS:
      edit->replaceOnType = false;
      return 0;
    case WM_KEYDOWN: {
      // Moving the caret ends the selection, at its start or its end.
      bool selected = edit->replaceOnType;
      switch (wParam) {
        // With a selection, Left goes to 0 and Right to the end. Otherwise each moves one step and
        // stops at either end, since caret - (caret > 0) at 0 stays 0.
        case VK_LEFT: caret = selected ? 0 : caret - (caret > 0); break;
        case VK_RIGHT: caret = selected ? text.size() : caret + (caret < text.size()); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = text.size(); break;
        // Delete with a selection empties the field; otherwise it removes the character after the
        // caret.
        case VK_DELETE:
          if (selected)
            text.clear(), caret = 0;
          else if (caret < text.size())
            text.erase(caret, 1);
          break;
        // Other keys change nothing and keep the selection.
        default: return 0;
      }
      edit->replaceOnType = false;
      edit->needsPaint = true;
      return 0;
    }
    case WM_CHAR: {
      unsigned char c = static_cast<unsigned char>(wParam);
      // Backspace clears a selection or removes the character before the caret.
      if (c == VK_BACK) {
        if (edit->replaceOnType)
          text.clear(), caret = 0;
        else if (caret > 0)
          text.erase(--caret, 1);
      } else if (c >= 0x20) {
        if (edit->replaceOnType) text.clear(), caret = 0;
        // Typing clears a selection, then inserts at the caret only while the text is below the
        // limit. With limit 5 and "abcde" selected, a letter empties the field and is then
        // inserted.
        if (text.size() < edit->textLimit) text.insert(caret++, 1, static_cast<char>(c));
      } else {
        return 0;  // other control characters are not text
      }
      edit->replaceOnType = false;
      edit->needsPaint = true;
      return 0;
    }
    default: return DefWindowProc(handle, message, wParam, lParam);
  }
}

// Static texts only paint and answer DLGC_STATIC; every other message goes to DefWindowProc.
LRESULT StaticProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: return PaintControl(handle);
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(handle, message, wParam, lParam);
  }
}

}  // namespace user
