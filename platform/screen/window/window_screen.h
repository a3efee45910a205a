// The window screen: the stand-in's desktop in one window of the host's
// window system, with the windows drawn in pixels as the platform drew them,
// input from the keyboard and the mouse, timers on the real clock.
#pragma once
#include <memory>
#include <string>

#include "screen/backend.h"

namespace screen {

// Opens the host window; nullptr (and why) when the window library or a
// display is missing.
std::unique_ptr<Backend> StartWindowScreen(std::string& why);

}  // namespace screen
