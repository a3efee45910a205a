// Invalidation and painting. Windows that need painting get WM_PAINT from the
// queue (or at once from UpdateWindow); BeginPaint hands out a context onto
// the top-level window's canvas.
#include "gdi/canvas.h"
#include "user/window_manager.h"

namespace {

void MarkForPaint(user::Window* window) {
  window->needsPaint = true;
  for (auto* child : window->children) MarkForPaint(child);
}

void PaintNow(user::Window* window) {
  HWND handle = window->handle;
  if (window->needsPaint && IsWindowVisible(handle)) SendMessage(handle, WM_PAINT, 0, 0);
  window = user::Find(handle);
  if (!window) return;
  for (auto* child : std::vector<user::Window*>(window->children))
    if (user::Find(child->handle) == child) PaintNow(child);
}

}  // namespace

void InvalidateRect(HWND handle, const RECT*, BOOL) {
  if (!handle) {
    for (auto* window : user::AllWindows()) window->needsPaint = true;
    return;
  }
  if (auto* window = user::Find(handle)) MarkForPaint(window);
}

void UpdateWindow(HWND handle) {
  if (auto* window = user::Find(handle)) PaintNow(window);
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  auto* window = user::Find(handle);
  if (!window || !paint) return nullptr;
  window->needsPaint = false;
  *paint = PAINTSTRUCT{};
  paint->hdc = gdi::CreateWindowDC(window);
  GetClientRect(handle, &paint->rcPaint);
  return paint->hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (paint) gdi::ReleaseWindowDC(paint->hdc);
}
