// What the terminal screen shows, composed from the window system: the
// desktop, every top-level window in z-order with its frame and caption,
// the windows' canvases in the system colours, the focus, the text cursor,
// and a bar of keys at the bottom. Where each window landed is kept, so
// that a mouse click can be taken back to the window and control under it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "screen/terminal/text_terminal.h"
#include "user/window_manager.h"

namespace screen::terminal {

struct Cell {
  char32_t character = U' ';
  Style style;
};

// A top-level window as placed on the terminal (cells).
struct Placement {
  HWND window = nullptr;
  int left = 0, top = 0, right = 0, bottom = 0;  // the frame, right and bottom exclusive
  int clientLeft = 0, clientTop = 0;             // the canvas's first cell
};

struct Picture {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;
  int cursorRow = -1, cursorColumn = -1;  // -1: no text cursor
  std::vector<Placement> placements;      // bottom to top
  bool tooSmall = false;

  Cell& At(int row, int column) { return cells[static_cast<size_t>(row) * columns + column]; }
  bool Inside(int row, int column) const { return row >= 0 && column >= 0 && row < rows && column < columns; }
};

struct PictureInput {
  int columns = 80, rows = 24;
  std::string keyHelp;  // the bar's text of keys (UTF-8)
  // First character shown of each edit field that scrolls (kept between pictures).
  std::map<HWND, size_t>* editScroll = nullptr;
};

// Paints every window (the program's own paint code runs) and composes the picture.
Picture Compose(const PictureInput& input);
// The terminal colour (0-15) nearest to a system colour.
int TerminalColour(COLORREF color);
// The control of a top-level window under a canvas cell; nullptr for none.
user::Window* ControlAt(user::Window* top, int canvasColumn, int canvasRow);

}  // namespace screen::terminal
