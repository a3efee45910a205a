// The pixel target of GDI: a top-level window's pixels (frame, caption and
// client area) as the window screen shows them, and a painter that draws
// into a part of them, offset and clipped. Colours are COLORREF (00BBGGRRh).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/bitmap_font.h"

namespace gdi {

struct Surface {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;

  void Reset(int newWidth, int newHeight, COLORREF color);
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Draws into a surface at an origin, never outside its clip (both in surface pixels).
class Painter {
 public:
  Painter(Surface& surface, POINT origin, RECT clip);

  // Rectangles are in the painter's coordinates, right and bottom exclusive.
  void Fill(const RECT& rect, COLORREF color);
  void Pixel(int x, int y, COLORREF color);
  void Line(int x1, int y1, int x2, int y2, COLORREF color);  // both ends drawn
  void Frame(const RECT& rect, COLORREF color);               // one pixel inside the rectangle
  // A 3-D edge: light on the top and left, dark on the bottom and right.
  void Bevel(const RECT& rect, COLORREF light, COLORREF dark);
  // A dotted rectangle (every other pixel), as the focus is shown.
  void DottedFrame(const RECT& rect, COLORREF color);
  // Text with its top-left cell corner at (x, y); only the glyphs' ink is drawn.
  void Text(int x, int y, const std::string& text, const BitmapFont& font, COLORREF color);
  void Text(int x, int y, const std::string& text, const BitmapFont& font, COLORREF color, const RECT& clip);
  RECT Clip() const;  // in the painter's coordinates

 private:
  Surface& surface_;
  POINT origin_;
  RECT clip_;
};

RECT Intersection(const RECT& a, const RECT& b);

}  // namespace gdi
