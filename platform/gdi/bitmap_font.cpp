/*
 * Maps a LOGFONT to one of the compiled bitmap fonts and measures text with them. FontFor sends
 * fixed-pitch or modern requests to the fixed font and others to the largest sans-serif that fits,
 * and DialogFont turns 8 points at the screen's dpi into such a request.
 */
#include "gdi/bitmap_font.h"

#include <strings.h>

#include "machine/machine.h"

namespace gdi {

int BitmapFont::Width(const char* text, int count) const {
  int width = 0;
  // Each byte goes through unsigned char so that 0x80-0xFF reach their glyphs; codes below 0x20
  // measure as the space glyph.
  for (int i = 0; i < count; ++i) width += Of(static_cast<unsigned char>(text[i])).advance;
  return width;
}

namespace {

bool WantsFixedPitch(const LOGFONT& font) {
  constexpr BYTE FIXED_PITCH = 1, FF_MODERN = 0x30;
  if ((font.lfPitchAndFamily & 3) == FIXED_PITCH || (font.lfPitchAndFamily & 0xF0) == FF_MODERN) return true;
  for (const char* face : {"Courier", "Courier New", "Fixedsys", "Terminal"})
    if (strncasecmp(font.lfFaceName, face, LF_FACESIZE) == 0) return true;
  return false;
}

}  // namespace

const BitmapFont& FontFor(const LOGFONT& font) {
  if (WantsFixedPitch(font)) return fonts::Fixed13;
  if (font.lfHeight == 0) return DialogFont();
  // The sans-serif fonts' character heights are their names' pixel sizes.
  struct Size {
    const BitmapFont* font;
    int character;
  };
  static const Size kSizes[] = {{&fonts::Sans14, 14}, {&fonts::Sans12, 12}, {&fonts::Sans10, 10}, {&fonts::Sans8, 8}};
  for (const auto& size : kSizes) {
    int height = font.lfHeight < 0 ? size.character : size.font->Height();
    int wanted = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    // Sizes run largest first, so the first fit is the largest: lfHeight -11 skips 14 and 12 and
    // picks Sans10.
    if (height <= wanted) return *size.font;
  }
  // Even Sans8 is too tall: the smallest font is used anyway.
  return fonts::Sans8;
}

const BitmapFont& DialogFont() {
  LOGFONT font{};
  // The +36 rounds points to the nearest pixel: at 96 dpi, -(768+36)/72 gives -11.
  font.lfHeight = -(8 * machine::ScreenDpi() + 36) / 72;
  return FontFor(font);
}

}  // namespace gdi
