// The stand-in's window manager: window records behind HWND values, classes,
// the focus, the modal stack, and the layout of dialog units on the screen.
// Shared by the USER functions, the GDI canvas and the headless screen.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "user/user.h"

namespace gdi {
struct Canvas;
struct Surface;
}

namespace user {

enum class ControlKind { Custom, Button, Edit, Static, Dialog };

struct Window {
  HWND handle = nullptr;
  ControlKind kind = ControlKind::Custom;
  std::string className;  // as registered, or "Button", "Edit", "Static", "Dialog"
  WNDPROC proc = nullptr;
  Window* parent = nullptr;  // child windows
  Window* owner = nullptr;   // top-level windows
  std::vector<Window*> children;  // creation order, which is the tab order
  DWORD style = 0;
  int id = 0;
  RECT rect{};  // pixels: children in the parent's client area, top-level on the screen
  std::string text;  // ANSI
  std::vector<BYTE> extra;
  bool needsPaint = false;
  // Controls.
  int checked = 0;
  bool pressed = false;
  UINT textLimit = 30000;
  bool replaceOnType = false;  // the edit's text is selected: typing replaces it
  size_t caret = 0;            // the edit's insertion point (at most the text's length)
  size_t firstShown = 0;       // the edit's first character in sight (pixel screens scroll it)
  // Dialogs and message boxes.
  DLGPROC dialogProc = nullptr;
  bool ended = false;
  int result = 0;
  int defaultId = IDOK;
  Window* lastFocus = nullptr;
  bool isMessageBox = false;
  UINT boxType = 0;
  std::string boxText;  // ANSI
  std::shared_ptr<gdi::Canvas> canvas;  // top-level windows paint here
  std::shared_ptr<gdi::Surface> surface;  // and here, on a screen of pixels (frame included)
};

Window* Find(HWND handle);  // nullptr for unknown or destroyed handles
Window* TopLevelOf(Window* window);
bool IsDescendant(const Window* window, const Window* ancestor);  // or the same window

// Creates a window. A child's rect is in its parent's client area; a
// top-level window's rect is its client area on the screen (the frame is added).
// Sends WM_CREATE to windows of registered classes; nullptr when creation fails.
Window* CreateWindowRecord(const std::string& className, const std::string& text, DWORD style, const RECT& rect,
                           Window* parent, Window* owner, int id);
bool ClassExists(const std::string& className);

// Frame of top-level windows, in pixels.
int FrameWidth();
int CaptionHeight();
RECT ClientRectOnScreen(const Window* window);

// Dialog base units: one character cell of the canvas is base.x by base.y pixels.
POINT BaseUnits();
// Dialog units to pixels (4 horizontal units = base.x, 8 vertical units = base.y).
int DialogXToPixels(int units);
int DialogYToPixels(int units);

// The modal stack: dialogs and message boxes running their loops, innermost last.
const std::vector<Window*>& ModalStack();
Window* TopModal();
void PushModal(Window* window);
void PopModal(Window* window);
Window*& FocusSlot();  // the window with the keyboard focus

// The cursor SetCursor set last (LoadCursor gives system cursors their
// resource number as handle).
HCURSOR CurrentCursor();
HCURSOR& CursorSlot();

// The clock (milliseconds) and its timers: virtual (it moves only by
// AdvanceClock) unless the screen runs on the host's real clock.
DWORD Now();
void AdvanceClock(DWORD milliseconds);
void UseRealClock(bool real);
// When the next timer is due (ms from now); -1 when no timer runs.
long NextTimerDue();

// Queue plumbing for input from the screen.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetKeyDown(int virtualKey, bool down);

// Buttons: the click the user makes (checks a check box, notifies the parent).
void ClickButton(Window* button);
// Static and button texts as shown: "&" marks the next letter (unless
// SS_NOPREFIX), "&&" is a literal "&".
std::string ShownText(const Window* window);
char Mnemonic(const Window* window);  // upper case; 0 when none

// Dialog keyboard handling; true when the message was used up.
bool HandleDialogMessage(Window* dialog, const MSG& msg);

// Runs the modal loop of a dialog or message box until EndDialog; the
// window is on top of the modal stack meanwhile.
void RunModalLoop(Window* dialog);

// What must happen however a modal window's life ends, by EndDialog or by an
// exception from a procedure: off the modal stack, the owner enabled again,
// the window destroyed (with its controls and timers), the focus back.
struct ModalGuard {
  HWND window;
  HWND owner;
  bool ownerWasEnabled;
  ~ModalGuard();
};

// Empties the whole window system: windows, classes, queue, timers, clock,
// focus, keyboard state. Used between tests and when a session starts.
void ResetWindowSystem();

}  // namespace user

namespace user {

// Every live window, in creation order.
std::vector<Window*> AllWindows();
// The first of them that pick accepts, without copying the list: the queue
// looks for a window to paint each time the busy program polls.
Window* FirstWindow(const std::function<bool(const Window&)>& pick);
// Timers and queued messages of a window that goes away.
void ForgetQueuedFor(HWND window);
// The next message for the modal loops (any window, removed); false when the
// queue is empty, no timer is due and nothing needs painting.
bool NextMessage(MSG* msg);
void SetTimerLimit(int timers);  // how many timers SetTimer grants (default 32)
void ResetQueue();  // messages, timers, clock and keyboard state

// The window procedures of the standard classes.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline WPARAM HandleWord(HWND window) { return static_cast<WPARAM>(reinterpret_cast<uintptr_t>(window)); }
inline HWND HandleFromWord(WORD value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

// Internal messages and codes of the platform that the header does not name.
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT EM_SETSEL = WM_USER + 1;
constexpr WPARAM BN_CLICKED = 0;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_BUTTON = 0x2000;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr int VK_BACK = 0x08;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_DELETE = 0x2E;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;

}  // namespace user
