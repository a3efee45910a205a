/*
 * Turns keys, typed characters and the Close command into posted input messages for the window on
 * top. KeyTarget picks the focused control inside that window, else the window; PostTypedCharacter
 * sends a character with a key through PostKey, and any other as a character message framed by key
 * messages.
 */
#include "screen/input_posting.h"

#include "keyboard/codepages.h"

namespace screen {
namespace {

constexpr UINT HTSYSMENU = 3;       // a click on the system menu box
// Used as the key code around the WM_CHAR of such a character.
constexpr int kVkCharacter = 0xDF;  // the key of a character the keyboard has no key code for

}  // namespace

HWND KeyTarget(user::Window* top) {
  if (!top) return nullptr;
  user::Window* focus = user::FocusSlot();
  return focus && user::IsDescendant(focus, top) ? focus->handle : top->handle;
}

void PostKey(HWND target, int vk, bool shift, bool alt) {
  constexpr LPARAM kDown = 0x00000001, kUp = static_cast<LPARAM>(0xC0000001u), kAlt = 0x20000000;
  UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = alt ? user::WM_SYSKEYUP : WM_KEYUP;
  LPARAM altBit = alt ? kAlt : 0;
  if (shift) user::PostInput(target, WM_KEYDOWN, VK_SHIFT, kDown);
  if (alt) user::PostInput(target, WM_SYSKEYDOWN, VK_MENU, kDown | kAlt);
  user::PostInput(target, down, static_cast<WPARAM>(vk), kDown | altBit);
  user::PostInput(target, up, static_cast<WPARAM>(vk), kUp | altBit);
  if (alt) user::PostInput(target, WM_KEYUP, VK_MENU, kUp);
  if (shift) user::PostInput(target, WM_KEYUP, VK_SHIFT, kUp);
}

bool PostTypedCharacter(HWND target, char32_t c, bool alt) {
  if (!target) return false;
  int vk = 0;
  bool shift = false;
  if (c == 9) vk = VK_TAB;
  if (c == 27) vk = VK_ESCAPE;
  if (c == U' ') vk = VK_SPACE;
  if (c >= U'a' && c <= U'z') vk = static_cast<int>(c - U'a' + 'A');
  // Capitals share the key code of lower case with Shift held: 'B' is key 'B' plus Shift, 'b' key
  // 'B' alone.
  if (c >= U'A' && c <= U'Z') vk = static_cast<int>(c), shift = true;
  if (c >= U'0' && c <= U'9') vk = static_cast<int>(c);
  if (vk) {
    // Alt is dropped for Tab and Esc, so Alt with Tab posts a plain Tab.
    PostKey(target, vk, shift, alt && vk != VK_TAB && vk != VK_ESCAPE);
    return true;
  }
  // Control characters without a key, and any other character with Alt held, cannot be typed.
  if (c < 0x20 || alt) return false;
  auto ansi = codepage::UnicodeToAnsi(c);
  if (!ansi) return false;
  user::PostInput(target, WM_KEYDOWN, kVkCharacter, 1);
  user::PostInput(target, WM_CHAR, *ansi, 1);
  user::PostInput(target, WM_KEYUP, kVkCharacter, static_cast<LPARAM>(0xC0000001u));
  return true;
}

void CloseTop(user::Window* top, bool busy) {
  if (!top) return;
  // A busy program would not handle WM_CLOSE, so the click on the menu box goes to its poll.
  if (busy)
    user::PostInput(top->handle, WM_NCLBUTTONDOWN, HTSYSMENU, 0);
  else
    user::PostInput(top->handle, WM_CLOSE, 0, 0);
}

}  // namespace screen
