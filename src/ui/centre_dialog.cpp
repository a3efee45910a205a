#include "ui/centre_dialog.h"

void CentreOnScreen(HWND dialog) {
  RECT rect;
  GetWindowRect(dialog, &rect);
  // Signed 16-bit halves: a dialog wider than the screen moves off to the left.
  auto x = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
  auto y = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
