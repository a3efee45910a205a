// The "Meter" control: a bar that fills from the left with the name of the
// file being decoded centred on it, in inverted colours on either side.
#include "extract/extract.h"
#include "ui/ui.h"

namespace {

constexpr int RANGE_WORD = 0;
constexpr int POSITION_WORD = 2;
constexpr int METER_EXTRA_BYTES = 4;
constexpr int FONT_POINTS = 6;
constexpr UINT PAINT_TEXT_BYTES = 100;

void StoreAndRepaint(HWND window, int offset, WORD value) {
  SetWindowWord(window, offset, value);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

// Swaps the text and background colours of the device context.
void SwapColours(HDC dc) { SetBkColor(dc, SetTextColor(dc, GetBkColor(dc))); }

void PaintMeter(HWND window) {
  auto range = static_cast<WORD>(SendMessage(window, MTR_GETRANGE, 0, 0));
  auto position = static_cast<WORD>(SendMessage(window, MTR_GETPOS, 0, 0));
  if (range == 0) {
    range = 1;
    position = 0;
  }
  char text[PAINT_TEXT_BYTES];
  CurrentFileText(text, sizeof text);

  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  HFONT previousFont = SelectMeterFont(dc, nullptr, 1);
  SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  SwapColours(dc);

  RECT client;
  GetClientRect(window, &client);
  auto width = static_cast<WORD>(client.right);
  auto height = static_cast<WORD>(client.bottom);
  // 16-bit arithmetic: with the range 100 and the control's width the product fits.
  auto split = static_cast<WORD>(static_cast<WORD>(position * width) / range);
  WORD x = width / 2;
  WORD letterHeight = HIWORD(GetTextExtent(dc, "X", 1));
  auto y = static_cast<WORD>(static_cast<WORD>(height - letterHeight) / 4);

  // The same centred text twice, clipped at the split, so that its colours
  // flip exactly where the bar ends.
  UINT length = static_cast<UINT>(lstrlen(text));
  RECT filled = {0, 0, split, height};
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text, length, nullptr);
  SwapColours(dc);
  RECT empty = {split, 0, width, height};
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &empty, text, length, nullptr);

  SelectMeterFont(dc, previousFont, 0);
  EndPaint(window, &paint);
}

}  // namespace

void RegisterMeterClass(HINSTANCE instance) {
  WNDCLASS meterClass{};
  meterClass.style = CS_HREDRAW | CS_VREDRAW;
  meterClass.lpfnWndProc = MeterWndProc;
  meterClass.cbWndExtra = METER_EXTRA_BYTES;
  meterClass.hInstance = instance;
  meterClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  meterClass.lpszClassName = "Meter";
  RegisterClass(&meterClass);
}

LRESULT MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case MTR_SETRANGE:
      StoreAndRepaint(window, RANGE_WORD, wParam);
      return 0;
    case MTR_GETRANGE:
      return GetWindowWord(window, RANGE_WORD);
    case MTR_SETPOS:
      StoreAndRepaint(window, POSITION_WORD, wParam);
      return 0;
    case MTR_GETPOS:
      return GetWindowWord(window, POSITION_WORD);
    case WM_CREATE:
      SendMessage(window, MTR_SETRANGE, 100, 0);
      SendMessage(window, MTR_SETPOS, 50, 0);
      return 0;
    case WM_PAINT:
      PaintMeter(window);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

HFONT SelectMeterFont(HDC dc, HFONT font, int create) {
  if (!create) {
    // Nothing was selected when the font could not be made.
    if (!font) return nullptr;
    HGDIOBJ displaced = SelectObject(dc, font);
    if (displaced) DeleteObject(displaced);
    return nullptr;
  }
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  LOGFONT description{};
  lstrcpy(description.lfFaceName, "Helv");
  description.lfHeight = (GetDeviceCaps(screen, LOGPIXELSY) * FONT_POINTS) / -72;
  HFONT meterFont = CreateFontIndirect(&description);
  DeleteDC(screen);
  if (!meterFont) return nullptr;
  return SelectObject(dc, meterFont);
}
