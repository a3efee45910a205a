// User interface: main dialog, password dialog, progress meter, archiver start.
#pragma once
#include "sfx_state.h"

constexpr UINT MTR_SETRANGE = WM_USER;
constexpr UINT MTR_GETRANGE = WM_USER + 1;
constexpr UINT MTR_SETPOS = WM_USER + 2;
constexpr UINT MTR_GETPOS = WM_USER + 3;
constexpr int ID_METER = 201;
constexpr int ID_STATUS = 109;
constexpr UINT METER_TIMER_ID = 69;

BOOL MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BYTE AskPassword(HWND owner);
BOOL PasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterMeterClass(HINSTANCE instance);
LRESULT MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HFONT SelectMeterFont(HDC dc, HFONT font, int create);
void CurrentFileText(LPSTR dest, size_t size);
void ShowCurrentFile();
// The meter percentage BytesDone * 100 / TotalSize, computed wide; 0 when TotalSize is 0.
WORD MeterPercentage();

int StartArchiver();
