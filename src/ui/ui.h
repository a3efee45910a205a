// User interface: main dialog, password dialog, progress meter, archiver start.
#pragma once
#include "base/dialog_controls.h"
#include "base/sfx_state.h"

constexpr UINT METER_TIMER_ID = 69;

BOOL MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BYTE AskPassword(HWND owner);
BOOL PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterMeterClass(HINSTANCE instance);
LRESULT MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// With create nonzero it builds a 6-point font scaled to the screen's vertical resolution, selects
// it and returns the displaced font; with create zero it reselects font and deletes whatever that
// displaces.
HFONT SelectMeterFont(HDC dc, HFONT font, int create);

int StartArchiver();
