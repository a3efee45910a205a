// The host's text terminal, reached through the wide-character curses
// library, which is loaded when the terminal screen starts: a program on a
// machine without it still runs (headless). Nothing outside this file's
// implementation sees the library or its names.
#pragma once
#include <string>

namespace screen::terminal {

// How a cell looks. Colours are the terminal's 0-15 (black, red, green,
// yellow, blue, magenta, cyan, white, then the bright ones).
struct Style {
  int ink = 0;
  int paper = 7;
  bool reverse = false;    // shown on a monochrome terminal as inverse video
  bool underline = false;
  bool dim = false;
};

enum class KeyKind { None, Character, Special, Mouse, Resize };

enum class Special { Up, Down, Left, Right, Home, End, Delete, Backspace, BackTab, Enter, F7, F8 };

struct KeyEvent {
  KeyKind kind = KeyKind::None;
  char32_t character = 0;  // Character
  bool alt = false;        // Character: typed with Alt (Esc first)
  Special special = Special::Enter;
  int column = 0, row = 0;  // Mouse: where the left button went down
};

// Loads the library and takes over the terminal; false with the reason.
bool Open(std::string& why);
// Gives the terminal back as it was. Safe to call again, and from a signal handler.
void Close();
bool IsOpen();

int Columns();
int Rows();
int ColourCount();       // 0 on a monochrome terminal, else 8, 16 or more
bool SpeaksUtf8();       // the terminal's character set is UTF-8
// Whether the terminal can show the character (else a replacement is due).
bool CanShow(char32_t c);

void Put(int row, int column, char32_t c, const Style& style);
void PlaceCursor(int row, int column);  // a visible text cursor there
void HideCursor();
void Show();  // sends what changed to the terminal

// Waits at most `milliseconds` (0: only what is there already) for a key,
// a mouse click or a change of size.
KeyEvent Read(int milliseconds);

}  // namespace screen::terminal
