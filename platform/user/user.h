// USER: windows, dialogs, message boxes, controls, the message queue, timers,
// cursors, painting support and formatting.
#pragma once
#include <cstdarg>
#include <cstddef>
#include "types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

// --- Messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_USER = 0x0400;

// --- Dialog, button and edit messages (Windows 3.x numbering).
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// BM_GETCHECK and BM_SETCHECK share the values WM_USER and WM_USER + 1 with DM_GETDEFID and
// DM_SETDEFID, and EM_SETSEL in window_manager.h is WM_USER + 1 as well. The same number therefore
// means different things, and only the class of the window that receives it decides which.
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT DLGC_STATIC = 0x0100;

// --- Window, dialog and control styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
// WS_CAPTION contains the WS_BORDER bit plus 0x00400000, so a test of style & WS_BORDER is also
// true for captioned windows. CreateWindowRecord grows a top-level rect upward by CaptionHeight
// when style & WS_CAPTION is nonzero.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
// SS_LEFT and BS_PUSHBUTTON are zero, so they are recognised only by the absence of the other
// values in the low bits, never by masking with them.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;

// --- Message boxes.
constexpr UINT MB_OK = 0x0000;
// A message box type joins with | one button set from the lowest bits, one icon from 0x0010 to
// 0x0040, and optionally MB_DEFBUTTON2 or MB_DEFBUTTON3. MB_OK is zero, so it is also the button
// set used when none is given.
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// --- ShowWindow, SetWindowPos, metrics, colours, keys, cursors, queue.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// GetSystemMetrics answers these two from the machine's screen size, and index 4 with the caption
// height; every other index gives 0.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
// These are indexes into GetSysColor's two tables of 21 entries; an index outside 0..20 gives 0.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// System cursors are resource numbers passed where a name is expected.
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
// These are inline variables, so every translation unit sees the same pointer. Its value is the
// resource number itself, not the address of characters, so it may be compared or passed on but
// never read as a string.
inline LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// RegisterClass copies the whole structure but fails when lpszClassName or lpfnWndProc is null.
// cbWndExtra sets the number of zeroed bytes behind GetWindowWord and SetWindowWord; a negative
// count gives none.
struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};

BOOL InitApp(HINSTANCE instance);

// --- Window classes and windows.
BOOL RegisterClass(const WNDCLASS* windowClass);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Offset -12 (GWW_ID) gives the control id. Other offsets read two bytes of the class's extra
// space, low byte first, and return 0 when the word does not fit entirely inside it.
WORD GetWindowWord(HWND window, int offset);
WORD SetWindowWord(HWND window, int offset, WORD value);
// Returns whether the window was visible before. When the state does not change, no WM_SHOWWINDOW
// is sent. Hiding clears the focus if it lies in the window or one of its descendants.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL DestroyWindow(HWND window);
HWND GetParent(HWND window);
void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
void GetWindowRect(HWND window, RECT* rect);
void GetClientRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Returns the window that had the focus before. A null handle clears the focus; an unknown
// non-null handle gives null and changes nothing.
HWND SetFocus(HWND window);
HWND GetFocus();
int GetSystemMetrics(int index);
DWORD GetSysColor(int index);
HWND GetLastActivePopup(HWND window);

// --- Messages and the queue.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// --- Dialogs and controls.
int DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC dialogProc);
void EndDialog(HWND dialog, int result);
HWND GetDlgItem(HWND dialog, int id);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// --- Painting.
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);

// --- Timers, cursors, keyboard state.
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR cursorName);
HCURSOR SetCursor(HCURSOR cursor);
int GetKeyState(int virtualKey);  // negative while the key is down
DWORD GetTickCount();  // milliseconds since the session started

// --- Formatting and comparison. wsprintf follows the platform's conversions
// (%s %d %u %x %lx %ld %c, flags, width); the sized form never writes more than
// `size` bytes including the NUL, and the array form takes the array's size.
int wvsprintfBounded(LPSTR dest, size_t size, LPCSTR format, va_list args);
int wsprintfBounded(LPSTR dest, size_t size, LPCSTR format, ...);
// N is deduced from the destination array, so a plain pointer cannot bind here; it must go through
// wsprintfBounded with an explicit size.
template <size_t N, typename... Args>
int wsprintf(char (&dest)[N], LPCSTR format, Args... args) {
  // The pack goes by value through the C variadic call, so char and short arrive as int and float
  // as double. Each argument must fit the conversion that names it.
  return wsprintfBounded(dest, N, format, args...);
}
int lstrcmpi(LPCSTR a, LPCSTR b);
