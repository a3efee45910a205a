// The terminal screen: the windows shown in the host's text terminal, input
// from its keyboard and mouse, timers on the real clock.
#pragma once
#include <memory>
#include <string>

#include "screen/backend.h"

namespace screen {

// Takes over the terminal; nullptr (and why) when it cannot.
std::unique_ptr<Backend> StartTerminalScreen(std::string& why);

}  // namespace screen
