// The character canvas that GDI paints and the headless screen shows. A
// top-level window's client area is a grid of cells; one cell is one
// character of the 8-point dialog font, base.x by base.y pixels (see
// user::BaseUnits). A cell belongs to a pixel rectangle when its centre lies
// inside it. Each cell keeps its character, whether its background was
// painted in the highlight colour, and the colours GDI drew it in (screens
// that show colours use them; the standard controls leave them unset).
#pragma once
#include <string>
#include <vector>

#include "gdi/gdi.h"

namespace user {
struct Window;
}

namespace gdi {

struct CellRange {
  int left, top, right, bottom;  // cells, right and bottom exclusive
  bool Empty() const { return left >= right || top >= bottom; }
};

constexpr COLORREF kNoColor = 0xFFFFFFFF;  // the control's own colours

struct Canvas {
  int columns = 0;
  int rows = 0;
  std::string cells;
  std::vector<bool> highlight;
  std::vector<COLORREF> ink, paper;  // kNoColor where GDI did not paint

  void Reset(int columns, int rows);  // all blank, no highlight, no colours
  void Put(int column, int row, char c, bool highlighted);  // drawn by a standard control
  void Put(int column, int row, char c);  // keeps the cell's background
  void Paint(int column, int row, COLORREF paper, bool highlighted);  // a GDI background
  void Colour(int column, int row, COLORREF ink, COLORREF paper);  // of the character last put
  std::vector<std::string> TextRows() const;  // ANSI
  std::vector<std::string> FillRows() const;  // '#' where highlighted
};

// The cells whose centres lie in a rectangle of client pixels.
CellRange CellsOf(const RECT& pixels);

// Whether windows also get pixels (the window screen): device contexts then
// draw into the top-level window's surface as well, and text is measured
// with the bitmap fonts instead of in cells.
void UsePixels(bool pixels);
bool DrawsPixels();

// A device context onto a window's part of its top-level window's canvas
// (and surface).
HDC CreateWindowDC(user::Window* window);
void ReleaseWindowDC(HDC dc);

// For tests: the description a font was created from, how many fonts were
// created so far and the last of them, and how many are alive (not deleted).
const LOGFONT* FontDescription(HFONT font);
size_t FontsCreated();
const LOGFONT& LastCreatedFont();
int LiveFonts();
void ResetGdi();

}  // namespace gdi
