// The text terminal through the wide-character curses library, loaded with
// dlopen: only the library's exported functions and variables are used
// (never its macros that reach into the library), so the program links
// without it.
// curses names its screen record "struct screen", which is also the name of
// this module's namespace; only pointers to it are used, so it is renamed here.
#define screen curses_screen
// Must be defined before curses.h so that the wide-character parts (cchar_t, setcchar, wget_wch,
// wadd_wch) are declared.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#undef screen

#include "screen/terminal/text_terminal.h"
#include "screen/library_functions.h"

#include <dlfcn.h>
#include <langinfo.h>

#include <clocale>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <utility>

namespace screen::terminal {
namespace {

// The library's entry points. Names differ from the library's own, which
// curses.h also defines as macros.
struct Library {
  void* handle = nullptr;
  SCREEN* (*NewTerm)(const char*, FILE*, FILE*) = nullptr;
  int (*EndWin)() = nullptr;
  void (*DelScreen)(SCREEN*) = nullptr;
  int (*Raw)() = nullptr;
  int (*NoEcho)() = nullptr;
  int (*NoNl)() = nullptr;
  int (*Keypad)(WINDOW*, bool) = nullptr;
  int (*SetEscDelay)(int) = nullptr;
  int (*CursSet)(int) = nullptr;
  bool (*HasColors)() = nullptr;
  int (*StartColor)() = nullptr;
  int (*InitPair)(short, short, short) = nullptr;
  int (*WMove)(WINDOW*, int, int) = nullptr;
  int (*WAddWch)(WINDOW*, const cchar_t*) = nullptr;
  int (*SetCChar)(cchar_t*, const wchar_t*, attr_t, short, void*) = nullptr;
  int (*WRefresh)(WINDOW*) = nullptr;
  int (*WNoutRefresh)(WINDOW*) = nullptr;
  int (*DoUpdate)() = nullptr;
  void (*WTimeout)(WINDOW*, int) = nullptr;
  int (*WGetWch)(WINDOW*, wint_t*) = nullptr;
  int (*GetMaxX)(const WINDOW*) = nullptr;
  int (*GetMaxY)(const WINDOW*) = nullptr;
  mmask_t (*MouseMask)(mmask_t, mmask_t*) = nullptr;
  int (*MouseInterval)(int) = nullptr;
  int (*GetMouse)(MEVENT*) = nullptr;
  // These three point at the library's own variables and are read through the pointer on each use,
  // because stdscr only holds a window after newterm and COLORS only holds a count after
  // start_color.
  WINDOW** StdScr = nullptr;
  int* Colors = nullptr;
  int* ColorPairs = nullptr;
};

// Shared by every function here. open is volatile because Close also runs from signal handlers and
// atexit.
struct State {
  Library lib;
  SCREEN* screen = nullptr;
  volatile bool open = false;
  bool utf8 = false;
  int colours = 0;
  // Colour pairs made so far, keyed by (ink, paper). Numbers are handed out from 1 upward in order
  // of first use, since pair 0 is the terminal's default colours.
  std::map<std::pair<int, int>, short> pairs;
};

// A function-local static, so the state exists even when Close runs from atexit or a signal before
// any Open.
State& TheState() {
  static State state;
  return state;
}

// Tries the versioned name first, then the bare one. If any Bind fails, the handle is closed and
// lib is reset to nulls, so a later Open tries the whole load again.
bool LoadLibrary(Library& lib, std::string& why) {
  for (const char* name : {"libncursesw.so.6", "libncursesw.so"}) {
    lib.handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (lib.handle) break;
  }
  if (!lib.handle) {
    why = "the wide-character curses library (libncursesw.so.6) is not installed";
    return false;
  }
  void* h = lib.handle;
  bool all = Bind(h, "newterm", lib.NewTerm) && Bind(h, "endwin", lib.EndWin) && Bind(h, "delscreen", lib.DelScreen) &&
             Bind(h, "raw", lib.Raw) && Bind(h, "noecho", lib.NoEcho) && Bind(h, "nonl", lib.NoNl) &&
             Bind(h, "keypad", lib.Keypad) && Bind(h, "set_escdelay", lib.SetEscDelay) &&
             Bind(h, "curs_set", lib.CursSet) && Bind(h, "has_colors", lib.HasColors) &&
             Bind(h, "start_color", lib.StartColor) && Bind(h, "init_pair", lib.InitPair) &&
             Bind(h, "wmove", lib.WMove) && Bind(h, "wadd_wch", lib.WAddWch) && Bind(h, "setcchar", lib.SetCChar) &&
             Bind(h, "wrefresh", lib.WRefresh) && Bind(h, "wnoutrefresh", lib.WNoutRefresh) &&
             Bind(h, "doupdate", lib.DoUpdate) && Bind(h, "wtimeout", lib.WTimeout) &&
             Bind(h, "wget_wch", lib.WGetWch) && Bind(h, "getmaxx", lib.GetMaxX) && Bind(h, "getmaxy", lib.GetMaxY) &&
             Bind(h, "mousemask", lib.MouseMask) && Bind(h, "mouseinterval", lib.MouseInterval) &&
             Bind(h, "getmouse", lib.GetMouse) && Bind(h, "stdscr", lib.StdScr) && Bind(h, "COLORS", lib.Colors) &&
             Bind(h, "COLOR_PAIRS", lib.ColorPairs);
  if (!all) {
    why = std::string("the curses library lacks a function: ") + dlerror();
    dlclose(lib.handle);
    lib = Library{};
    return false;
  }
  return true;
}

WINDOW* Screen() { return *TheState().lib.StdScr; }

// Makes a pair with init_pair the first time an ink and paper are used together. For example, the
// first new combination gets 1 and the second gets 2. Once next reaches COLOR_PAIRS (next 64 with
// 64 pairs), pair 0 is returned and nothing is stored, so that combination is tried again on its
// next use.
short PairFor(int ink, int paper) {
  auto& state = TheState();
  auto key = std::make_pair(ink, paper);
  if (auto found = state.pairs.find(key); found != state.pairs.end()) return found->second;
  int next = static_cast<int>(state.pairs.size()) + 1;
  if (next >= *state.lib.ColorPairs || next > SHRT_MAX) return 0;
  state.lib.InitPair(static_cast<short>(next), static_cast<short>(ink), static_cast<short>(paper));
  state.pairs[key] = static_cast<short>(next);
  return static_cast<short>(next);
}

}  // namespace

// Returns true at once while already open. After Close the library stays loaded, so reopening
// skips the load. If newterm fails, open stays false.
bool Open(std::string& why) {
  auto& state = TheState();
  if (state.open) return true;
  if (!state.lib.handle && !LoadLibrary(state.lib, why)) return false;
  // Wide characters need the user's character set.
  std::setlocale(LC_CTYPE, "");
  // CanShow relies on this: in a UTF-8 locale every character counts as showable.
  state.utf8 = std::string(nl_langinfo(CODESET)) == "UTF-8";
  Library& lib = state.lib;
  // A null type means the type is taken from TERM. Output goes to stdout and input comes from
  // stdin.
  state.screen = lib.NewTerm(nullptr, stdout, stdin);
  if (!state.screen) {
    why = "the terminal type is unknown to curses";
    return false;
  }
  // Set before the modes change, so a signal arriving from here on still gets endwin through
  // Close.
  state.open = true;
  lib.Raw();  // Ctrl+C arrives as a key: the program decides what it does
  lib.NoEcho();
  lib.NoNl();
  lib.Keypad(Screen(), true);
  // Esc waits only 25 ms for a following byte. A lone Esc reaches the program quickly, and Alt
  // (Esc plus key) still arrives as one sequence.
  lib.SetEscDelay(25);
  // Only left-button presses are reported. An interval of 0 turns off click detection, so each
  // press arrives at once as its own event.
  lib.MouseMask(BUTTON1_PRESSED, nullptr);
  lib.MouseInterval(0);
  state.colours = 0;
  // Counted as 16, 8 or 0. A 256-colour terminal also counts 16, since Style only uses 0-15.
  if (lib.HasColors() && lib.StartColor() == OK) state.colours = *lib.Colors >= 16 ? 16 : (*lib.Colors >= 8 ? 8 : 0);
  state.pairs.clear();
  return true;
}

// Clears open first, so a second call (atexit after a signal handler, say) does nothing. The
// cursor is made visible again before endwin gives the terminal back.
void Close() {
  auto& state = TheState();
  if (!state.open) return;
  state.open = false;
  state.lib.CursSet(1);
  state.lib.EndWin();
}

bool IsOpen() { return TheState().open; }

int Columns() { return IsOpen() ? TheState().lib.GetMaxX(Screen()) : 0; }
int Rows() { return IsOpen() ? TheState().lib.GetMaxY(Screen()) : 0; }
int ColourCount() { return TheState().colours; }
bool SpeaksUtf8() { return TheState().utf8; }

// ASCII is always showable. Otherwise wcrtomb tells whether the locale's character set can encode
// c at all.
bool CanShow(char32_t c) {
  if (c < 0x80 || TheState().utf8) return true;
  char bytes[MB_LEN_MAX];
  std::mbstate_t shift{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(c), &shift) != static_cast<size_t>(-1);
}

// With only 8 colours, bright ink becomes bold plus the base colour: ink 9 becomes bold 1. Paper
// 15 becomes 7 and loses its brightness. Without colours, only reverse is kept, as inverse video.
void Put(int row, int column, char32_t c, const Style& style) {
  auto& state = TheState();
  if (!state.open) return;
  attr_t attributes = A_NORMAL;
  short pair = 0;
  if (state.colours) {
    int ink = style.ink, paper = style.paper;
    if (state.colours < 16) {
      if (ink >= 8) attributes |= A_BOLD;  // bright ink as bold on 8 colours
      ink &= 7;
      paper &= 7;
    }
    pair = PairFor(ink, paper);
  } else if (style.reverse) {
    attributes |= A_REVERSE;
  }
  if (style.underline) attributes |= A_UNDERLINE;
  if (style.dim) attributes |= A_DIM;
  // setcchar takes a terminated wide string; here it holds one character.
  wchar_t text[2] = {static_cast<wchar_t>(c), 0};
  cchar_t cell;
  state.lib.SetCChar(&cell, text, attributes, pair, nullptr);
  // A cell outside the window is dropped, because wmove fails there.
  if (state.lib.WMove(Screen(), row, column) == OK) state.lib.WAddWch(Screen(), &cell);
}

// Needs to come after the picture's Puts: each wadd_wch moves the cursor on, and the next wrefresh
// leaves the terminal cursor where the window's cursor is.
void PlaceCursor(int row, int column) {
  auto& state = TheState();
  if (!state.open) return;
  state.lib.WMove(Screen(), row, column);
  state.lib.CursSet(1);
}

void HideCursor() {
  if (IsOpen()) TheState().lib.CursSet(0);
}

void Show() {
  if (IsOpen()) TheState().lib.WRefresh(Screen());
}

// wtimeout makes wget_wch wait at most this long, and 0 returns at once. wget_wch returns ERR when
// nothing came, OK for a character, and another value for a key code.
KeyEvent Read(int milliseconds) {
  auto& state = TheState();
  KeyEvent event;
  if (!state.open) return event;
  Library& lib = state.lib;
  lib.WTimeout(Screen(), milliseconds);
  wint_t key;
  int got = lib.WGetWch(Screen(), &key);
  if (got == ERR) return event;
  if (got == OK) {
    if (key == 27) {
      // Esc alone, or Alt with the key that follows at once.
      lib.WTimeout(Screen(), 0);
      wint_t next;
      // Only a printable code (space or above, not DEL) makes an Alt character. Otherwise the Esc
      // falls through as the plain character 27.
      if (lib.WGetWch(Screen(), &next) == OK && next >= 0x20 && next != 0x7F) {
        event.kind = KeyKind::Character;
        event.character = next;
        event.alt = true;
        return event;
      }
    }
    // Raw and nonl mode deliver Enter as a carriage return; a line feed counts as Enter too.
    if (key == '\r' || key == '\n') {
      event.kind = KeyKind::Special;
      event.special = Special::Enter;
      return event;
    }
    // Terminals send either DEL or Ctrl+H for Backspace, so both are taken.
    if (key == 0x7F || key == 0x08) {
      event.kind = KeyKind::Special;
      event.special = Special::Backspace;
      return event;
    }
    event.kind = KeyKind::Character;
    event.character = key;
    return event;
  }
  // A function key.
  struct Named {
    wint_t code;
    Special special;
  };
  // Any key code not listed here, and not a resize or mouse report, gives a None event.
  static const Named kKeys[] = {{KEY_UP, Special::Up},       {KEY_DOWN, Special::Down},
                                {KEY_LEFT, Special::Left},   {KEY_RIGHT, Special::Right},
                                {KEY_HOME, Special::Home},   {KEY_END, Special::End},
                                {KEY_DC, Special::Delete},   {KEY_BACKSPACE, Special::Backspace},
                                {KEY_BTAB, Special::BackTab}, {KEY_ENTER, Special::Enter},
                                {KEY_F(7), Special::F7},     {KEY_F(8), Special::F8}};
  if (key == KEY_RESIZE) {
    event.kind = KeyKind::Resize;
    return event;
  }
  if (key == KEY_MOUSE) {
    MEVENT mouse;
    // Mouse reports other than a left press are still read here, so they leave the queue, but they
    // produce no event.
    if (lib.GetMouse(&mouse) == OK && (mouse.bstate & BUTTON1_PRESSED)) {
      event.kind = KeyKind::Mouse;
      event.column = mouse.x;
      event.row = mouse.y;
    }
    return event;
  }
  for (const auto& named : kKeys)
    if (named.code == key) {
      event.kind = KeyKind::Special;
      event.special = named.special;
      return event;
    }
  return event;
}

}  // namespace screen::terminal
