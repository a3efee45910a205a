// Message formatting shared by the extraction routines: every message is
// formatted into MessageBuffer, bounded by the block's size, before it is shown.
#pragma once
#include <cstddef>
#include "sfx_state.h"

constexpr size_t MessageBufferBytes = 500;

// Message n of the message table, formatted into MessageBuffer; returns MessageBuffer.
LPSTR FormatMessageText(int n, ...);
// Formats message n and fails the run with it.
[[noreturn]] void FailWithFormattedMessage(int n, ...);
