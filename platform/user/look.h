// How windows look on a screen of pixels: frames and captions, the dialog
// face, and the standard controls, in the flat look of Windows 3.1 or the
// grey 3-D look (Windows 95, or the 3-D controls library in use).
#pragma once
#include <string>

#include "user/window_manager.h"

namespace user {

bool ThreeDLook();

// Paints a top-level window's surface completely: frame, caption (in the
// active or inactive colours), face and visible controls; windows of other
// classes paint themselves (WM_PAINT) through their device contexts.
void PaintWindowPixels(Window* top, bool active);

// What part of a top-level window a point on the screen falls on.
enum class FramePart { Outside, Client, Caption, Close, Border };
FramePart HitWindow(const Window* top, POINT screen);

// The caret position of a click at x (client pixels) in an edit field.
size_t EditIndexAt(Window* edit, int x);

}  // namespace user
