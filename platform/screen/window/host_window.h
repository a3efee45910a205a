// The host's window, reached through the SDL 2 library, which is loaded when
// the window screen starts (dlopen): a program on a machine without it still
// runs, on the terminal or headless. Nothing outside this file's
// implementation sees the library or its names.
#pragma once
#include <string>
#include <vector>

#include "types.h"

namespace screen::window {

enum class EventKind { None, Key, Text, ButtonDown, ButtonUp, Motion, Close, Exposed };

enum class Key { Other, Tab, Enter, Escape, Backspace, Delete, Left, Right, Up, Down, Home, End, F7, F8, Letter };

struct Event {
  EventKind kind = EventKind::None;
  Key key = Key::Other;                 // Key
  bool shift = false, alt = false, ctrl = false;
  char32_t letter = 0;                  // Key::Letter: the letter or digit (lower case)
  std::string text;                     // Text: UTF-8
  int x = 0, y = 0;                     // the mouse, in pixels of the picture (before scaling)
};

// The library's file name, and whether it can be loaded at all.
extern const char* const kLibraryName;

// Loads the library and opens a window for a picture of `width` by `height`
// pixels; false with the reason.
bool Open(int width, int height, const std::string& title, std::string& why);
void Close();  // safe to call again
bool IsOpen();
int Scale();  // the integer factor each pixel of the picture is shown by (HiDPI)
void SetTitle(const std::string& utf8);
// Shows a picture of COLORREF pixels (00BBGGRRh), row by row.
void Present(const std::vector<COLORREF>& pixels, int width, int height);
// Waits at most `milliseconds` (0: only what is there already) for an event.
Event Read(int milliseconds);

}  // namespace screen::window
