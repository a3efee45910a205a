/*
 * Surface is a row-major grid of colours, and Painter draws into it through an origin offset and a
 * clip rectangle in surface pixels, which the constructor clamps to the surface. Each drawing call
 * shifts painter coordinates by the origin. Fill intersects its rectangle with the clip, and the
 * other shapes write through Pixel's bounds check. Text narrows the clip for its own duration.
 */
#include "gdi/surface.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {

void Surface::Reset(int newWidth, int newHeight, COLORREF color) {
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  // Pixel (x, y) sits at index y * width + x; Reset(3, 2, c) gives 6 pixels, and a negative size
  // leaves the grid empty.
  pixels.assign(static_cast<size_t>(width) * height, color);
}

RECT Intersection(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Painter::Painter(Surface& surface, POINT origin, RECT clip)
    : surface_(surface), origin_(origin), clip_(Intersection(clip, {0, 0, surface.width, surface.height})) {}

RECT Painter::Clip() const {
  return {clip_.left - origin_.x, clip_.top - origin_.y, clip_.right - origin_.x, clip_.bottom - origin_.y};
}

void Painter::Fill(const RECT& rect, COLORREF color) {
  RECT r = Intersection({rect.left + origin_.x, rect.top + origin_.y, rect.right + origin_.x, rect.bottom + origin_.y},
                        clip_);
  // An inverted intersection yields no rows, and its negative width is clamped to zero.
  for (int y = r.top; y < r.bottom; ++y)
    std::fill_n(surface_.pixels.begin() + static_cast<ptrdiff_t>(y) * surface_.width + r.left,
                std::max(0L, static_cast<long>(r.right - r.left)), color);
}

void Painter::Pixel(int x, int y, COLORREF color) {
  x += origin_.x, y += origin_.y;
  if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom)
    surface_.pixels[static_cast<size_t>(y) * surface_.width + x] = color;
}

void Painter::Line(int x1, int y1, int x2, int y2, COLORREF color) {
  // Bresenham's method: dy is kept negative so a single error term steers both axes, and each step
  // moves x, y or both.
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Pixel(x1, y1, color);
    if (x1 == x2 && y1 == y2) break;
    int twice = 2 * error;
    if (twice >= dy) error += dy, x1 += sx;
    if (twice <= dx) error += dx, y1 += sy;
  }
}

void Painter::Frame(const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  Fill({r.left, r.top, r.right, r.top + 1}, color);
  Fill({r.left, r.bottom - 1, r.right, r.bottom}, color);
  Fill({r.left, r.top, r.left + 1, r.bottom}, color);
  Fill({r.right - 1, r.top, r.right, r.bottom}, color);
}

void Painter::Bevel(const RECT& r, COLORREF light, COLORREF dark) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The light edges stop one pixel short, so the top-right and bottom-left corners are painted
  // dark.
  Fill({r.left, r.top, r.right - 1, r.top + 1}, light);
  Fill({r.left, r.top, r.left + 1, r.bottom - 1}, light);
  Fill({r.left, r.bottom - 1, r.right, r.bottom}, dark);
  Fill({r.right - 1, r.top, r.right, r.bottom}, dark);
}

void Painter::DottedFrame(const RECT& r, COLORREF color) {
  for (int x = r.left; x < r.right; x += 2) Pixel(x, r.top, color), Pixel(x, r.bottom - 1, color);
  for (int y = r.top; y < r.bottom; y += 2) Pixel(r.left, y, color), Pixel(r.right - 1, y, color);
}

void Painter::Text(int x, int y, const std::string& text, const BitmapFont& font, COLORREF color) {
  Text(x, y, text, font, color, Clip());
}

void Painter::Text(int x, int y, const std::string& text, const BitmapFont& font, COLORREF color, const RECT& clip) {
  // The extra clip is in painter coordinates, so it is shifted by the origin and intersected,
  // which can only narrow the clip. The saved clip is restored at the end so later calls are
  // unaffected.
  RECT saved = clip_;
  clip_ = Intersection(clip_, {clip.left + origin_.x, clip.top + origin_.y, clip.right + origin_.x,
                               clip.bottom + origin_.y});
  // Glyphs align on a shared baseline: a glyph's top row is drawn at baseline minus its own
  // ascent.
  int baseline = y + font.ascent;
  for (unsigned char c : text) {
    const Glyph& glyph = font.Of(c);
    // Each glyph row is padded to whole bytes, most significant bit first; a 9-pixel-wide glyph
    // uses 2 bytes per row.
    int stride = (glyph.width + 7) / 8;
    for (int row = 0; row < glyph.height; ++row)
      for (int column = 0; column < glyph.width; ++column)
        if (font.bits[glyph.offset + static_cast<size_t>(row) * stride + column / 8] & (0x80 >> (column % 8)))
          Pixel(x + glyph.left + column, baseline - glyph.ascent + row, color);
    x += glyph.advance;
  }
  clip_ = saved;
}

}  // namespace gdi
