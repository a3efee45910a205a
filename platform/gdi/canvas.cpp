/*
 * Keeps one top-level window's cell grid in four parallel row-major arrays of columns*rows
 * entries, and turns pixel rectangles into cell ranges; every writer ignores cells outside the
 * grid.
 */
#include "gdi/canvas.h"

#include "user/window_manager.h"

namespace gdi {
namespace {

// Ceiling division for a positive b: for a negative a, C++ division truncates toward zero, which
// is already the ceiling, so -8/16 gives 0.
int CeilDiv(int a, int b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

}  // namespace

void Canvas::Reset(int newColumns, int newRows) {
  // Negative sizes clamp to an empty grid, so that later indexing stays in range.
  columns = newColumns > 0 ? newColumns : 0;
  rows = newRows > 0 ? newRows : 0;
  cells.assign(static_cast<size_t>(columns) * rows, ' ');
  highlight.assign(cells.size(), false);
  ink.assign(cells.size(), kNoColor);
  paper.assign(cells.size(), kNoColor);
}

void Canvas::Put(int column, int row, char c, bool highlighted) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return;
  size_t at = static_cast<size_t>(row) * columns + column;
  cells[at] = c;
  highlight[at] = highlighted;
  // A control's own drawing drops any GDI colours left in the cell.
  ink[at] = paper[at] = kNoColor;
}

void Canvas::Paint(int column, int row, COLORREF color, bool highlighted) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return;
  size_t at = static_cast<size_t>(row) * columns + column;
  cells[at] = ' ';
  highlight[at] = highlighted;
  paper[at] = color;
}

void Canvas::Colour(int column, int row, COLORREF inkColor, COLORREF paperColor) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return;
  size_t at = static_cast<size_t>(row) * columns + column;
  ink[at] = inkColor;
  paper[at] = paperColor;
}

void Canvas::Put(int column, int row, char c) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return;
  // Only the character changes: highlight, ink and paper stay as they were painted.
  cells[static_cast<size_t>(row) * columns + column] = c;
}

std::vector<std::string> Canvas::TextRows() const {
  std::vector<std::string> out;
  for (int row = 0; row < rows; ++row) out.push_back(cells.substr(static_cast<size_t>(row) * columns, columns));
  return out;
}

std::vector<std::string> Canvas::FillRows() const {
  std::vector<std::string> out;
  for (int row = 0; row < rows; ++row) {
    std::string line(columns, ' ');
    for (int column = 0; column < columns; ++column)
      if (highlight[static_cast<size_t>(row) * columns + column]) line[column] = '#';
    out.push_back(line);
  }
  return out;
}

CellRange CellsOf(const RECT& px) {
  POINT base = user::BaseUnits();
  // Cell c has its centre at c * base + base / 2; compare doubled to stay exact.
  auto first = [](int edge, int size) { return CeilDiv(2 * edge - size, 2 * size); };
  return {first(px.left, base.x), first(px.top, base.y), first(px.right, base.x), first(px.bottom, base.y)};
}

}  // namespace gdi
