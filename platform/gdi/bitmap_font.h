// The bitmap fonts compiled into the stand-in (made at build time by
// tools/kxfontgen from Debian's X11 bitmap fonts): a sans-serif in four
// sizes for the dialog font and "Helv", and a fixed-pitch one. Glyphs cover
// the ANSI characters 0x20-0xFF; the window screen draws with them and
// GetTextExtent measures with them.
#pragma once
#include <string>

#include "gdi/gdi.h"

namespace gdi {

struct Glyph {
  short advance;    // pen movement to the next character
  short left;       // first inked column, from the pen position
  short ascent;     // inked rows above the baseline
  short width, height;
  unsigned offset;  // of the first row in the font's bits; rows are whole bytes, MSB first
};

struct BitmapFont {
  int ascent, descent;  // the font's cell: ascent + descent pixels high
  const unsigned char* bits;
  Glyph glyphs[224];  // characters 0x20-0xFF

  const Glyph& Of(unsigned char c) const { return glyphs[c < 0x20 ? 0 : c - 0x20]; }
  int Height() const { return ascent + descent; }
  int Width(const char* text, int count) const;
};

namespace fonts {
extern const BitmapFont Sans8, Sans10, Sans12, Sans14, Fixed13;
}

// The compiled font that shows a font description best: the fixed one for
// fixed-pitch or modern faces, else the largest sans-serif whose character
// height (negative lfHeight) or cell height (positive) does not exceed the
// one asked for; 0 asks for the dialog font's size at the screen's dpi.
const BitmapFont& FontFor(const LOGFONT& font);
// The dialog font (8 points) at the screen's dpi.
const BitmapFont& DialogFont();

}  // namespace gdi
