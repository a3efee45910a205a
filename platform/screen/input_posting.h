// What a person's keys and clicks become in the program's queue, the same
// for every screen that takes input from a keyboard and a mouse.
#pragma once
#include "user/window_manager.h"

namespace screen {

// Where keys go: the control with the focus in the window on top, else that window.
HWND KeyTarget(user::Window* top);
// A key pressed and let go (with Shift or Alt held around it).
void PostKey(HWND target, int vk, bool shift, bool alt);
// A typed character: letters, digits, space, Tab and Esc as keys (their
// characters are made by TranslateMessage), anything else the ANSI code
// page has as a character. Alt makes letters system keys. False when the
// character cannot be typed.
bool PostTypedCharacter(HWND target, char32_t c, bool alt);
// The Close command of the system menu: when the program is busy it is a
// click on the menu box, which its poll turns into its own question.
void CloseTop(user::Window* top, bool busy);

}  // namespace screen
