// How the standard controls look on the character canvas.
#pragma once
#include "user/window_manager.h"

namespace user {

// Draws a standard control (static, edit, button) into its top-level canvas.
void DrawStandardControl(Window* control);
// Repaints a top-level window completely: its canvas is cleared, standard
// controls are drawn, other classes get WM_PAINT. Hidden controls do not show.
void RenderWindow(Window* top);
// The lines a static text shows in a box of the given width (word wrap).
std::vector<std::string> WrapText(const std::string& text, int width);

}  // namespace user
