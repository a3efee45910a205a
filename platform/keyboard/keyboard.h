// KEYBOARD: conversions between the OEM code page (850) and the ANSI code page (1252).
#pragma once
#include "types.h"

// Source and destination may be the same buffer.
void OemToAnsi(LPCSTR oem, LPSTR ansi);
void AnsiToOem(LPCSTR ansi, LPSTR oem);
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length);
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length);
