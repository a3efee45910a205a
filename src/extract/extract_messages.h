// Message formatting shared by the extraction routines: every message is
// formatted into MessageBuffer, bounded by the block's size, before it is shown.
#pragma once
#include "base/sfx_state.h"

// Message n of the message table, formatted into MessageBuffer; returns MessageBuffer.
LPSTR FormatMessageText(int n, ...);
// Formats message n and fails the run with it.
[[noreturn]] void FailWithFormattedMessage(int n, ...);
