// What a screen shows of the window system, for the screens that compose
// their picture themselves (terminal and window).
#pragma once
#include <string>
#include <vector>

#include "user/window_manager.h"

namespace screen {

// A summary of everything a picture shows of the window system (windows,
// their texts, states, places and extra bytes, the focus, the modal stack):
// while it stays the same, so does the picture, and nothing is painted again.
std::string WindowSystemState();
// The top-level windows in z-order, bottom to top.
std::vector<user::Window*> WindowsInZOrder();

}  // namespace screen
