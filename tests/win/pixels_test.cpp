// GDI and USER on a screen of pixels (the window screen): text output with
// opaque and clipped rectangles and alignment, extents from the compiled
// fonts, the font a LOGFONT gets, the look by Windows version, and where a
// click puts an edit field's caret.
#include <gtest/gtest.h>

#include <string>

#include "gdi/bitmap_font.h"
#include "gdi/canvas.h"
#include "gdi/surface.h"
#include "machine/machine.h"
#include "screen/screen.h"
#include "user/look.h"
#include "user/window_manager.h"
#include "win16.h"

namespace {

constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kFace = 0xC0C0C0;

class Pixels : public testing::Test {
 protected:
  void SetUp() override {
    machine::Load("");
    screen::UseNoScript();
    gdi::UsePixels(true);
    window_ = user::CreateWindowRecord("#32770", "Probe", WS_POPUP | WS_CAPTION, {100, 100, 300, 160}, nullptr,
                                       nullptr, 0);
    ASSERT_NE(window_, nullptr);
    dc_ = gdi::CreateWindowDC(window_);
  }
  void TearDown() override {
    gdi::ReleaseWindowDC(dc_);
    gdi::UsePixels(false);
    machine::Load("");
  }

  // A client pixel of the window's surface.
  COLORREF At(int x, int y) const {
    RECT client = user::ClientRectOnScreen(window_);
    return window_->surface->At(x + client.left - window_->rect.left, y + client.top - window_->rect.top);
  }
  // The columns of the client area where ink of a colour lies, in one band of rows.
  std::pair<int, int> InkColumns(COLORREF ink, int top, int bottom) const {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 200; ++x)
        if (At(x, y) == ink) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    return {first, last};
  }

  user::Window* window_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(Pixels, OpaqueClippedTextFillsItsRectangleAndDrawsNothingBeyondIt) {
  SetBkColor(dc_, kRed);
  SetTextColor(dc_, kBlue);
  RECT rect{10, 5, 40, 25};
  ExtTextOut(dc_, 12, 8, ETO_OPAQUE | ETO_CLIPPED, &rect, "WWWWWWWWWW", 10, nullptr);
  int ink = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      bool inside = x >= 10 && x < 40 && y >= 5 && y < 25;
      COLORREF c = At(x, y);
      if (inside)
        EXPECT_TRUE(c == kRed || c == kBlue) << x << "," << y;
      else
        EXPECT_NE(c, kBlue) << "no ink outside the clip rectangle at " << x << "," << y;
      ink += c == kBlue;
    }
  EXPECT_GT(ink, 30);
  // Without ETO_CLIPPED the text runs on past the rectangle; the opaque
  // background still covers only the text's cell and the rectangle.
  ExtTextOut(dc_, 12, 30, ETO_OPAQUE, &rect, "WWWWWWWWWW", 10, nullptr);
  EXPECT_GT(InkColumns(kBlue, 30, 45).second, 60);
}

TEST_F(Pixels, AlignmentPlacesTheTextAroundItsPoint) {
  struct Case {
    UINT align;
    int first, last;  // where the ink may lie, given x = 100
  };
  constexpr UINT TA_RIGHT = 2;
  const Case cases[] = {{TA_LEFT, 100, 199}, {TA_CENTER, 70, 130}, {TA_RIGHT, 40, 100}};
  SetBkColor(dc_, kFace);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    window_->surface->Reset(window_->surface->width, window_->surface->height, kFace);
    SetTextAlign(dc_, c.align);
    SetTextColor(dc_, kBlue);
    ExtTextOut(dc_, 100, 10, 0, nullptr, "MMMMMM", 6, nullptr);
    auto [first, last] = InkColumns(kBlue, 0, 40);
    EXPECT_GE(first, c.first);
    EXPECT_LE(last, c.last);
    if (c.align == TA_CENTER) {
      EXPECT_LE(std::abs((first + last) / 2 - 100), 2) << "centred";
    }
  }
}

TEST_F(Pixels, TextExtentsComeFromTheFontsMetrics) {
  auto extent = [&](int height, const char* text) {
    LOGFONT description{};
    description.lfHeight = height;
    lstrcpy(description.lfFaceName, "Helv");
    HFONT font = CreateFontIndirect(&description);
    HGDIOBJ old = SelectObject(dc_, font);
    DWORD result = GetTextExtent(dc_, text, lstrlen(text));
    SelectObject(dc_, old);
    DeleteObject(font);
    return result;
  };
  EXPECT_EQ(LOWORD(extent(-8, "WWW")), 3 * LOWORD(extent(-8, "W")));
  EXPECT_LT(LOWORD(extent(-8, "iii")), LOWORD(extent(-8, "WWW"))) << "proportional";
  EXPECT_LT(HIWORD(extent(-8, "X")), HIWORD(extent(-11, "X"))) << "the meter's 6 points below the dialog's 8";
  EXPECT_EQ(HIWORD(extent(-8, "X")), static_cast<WORD>(gdi::fonts::Sans8.Height()));
  // On the character canvas every character is one cell.
  gdi::UsePixels(false);
  EXPECT_EQ(LOWORD(extent(-8, "iii")), 3 * user::BaseUnits().x);
}

TEST(BitmapFonts, ALogfontGetsTheLargestFontNotTallerThanAskedFor) {
  machine::Load("");
  struct Case {
    int height;
    const char* face;
    BYTE pitchAndFamily;
    const gdi::BitmapFont* font;
  };
  const Case cases[] = {
      {-8, "Helv", 0, &gdi::fonts::Sans8},           // the meter at 96 dpi
      {-10, "Helv", 0, &gdi::fonts::Sans10},         // the meter at 120 dpi
      {-11, "MS Sans Serif", 0, &gdi::fonts::Sans10},  // 8 points at 96 dpi
      {-13, "MS Sans Serif", 0, &gdi::fonts::Sans12},  // 8 points at 120 dpi
      {-40, "Helv", 0, &gdi::fonts::Sans14},
      {-5, "Helv", 0, &gdi::fonts::Sans8},  // smaller than any: the smallest
      {13, "Helv", 0, &gdi::fonts::Sans10},  // a cell height: Helvetica 12's cell is 14
      {0, "", 0, &gdi::fonts::Sans10},       // the default size: the dialog font
      {-11, "Courier", 0, &gdi::fonts::Fixed13},
      {-11, "", 1, &gdi::fonts::Fixed13},     // FIXED_PITCH
      {-11, "", 0x30, &gdi::fonts::Fixed13},  // FF_MODERN
  };
  for (const Case& c : cases) {
    LOGFONT description{};
    description.lfHeight = c.height;
    description.lfPitchAndFamily = c.pitchAndFamily;
    lstrcpy(description.lfFaceName, c.face);
    EXPECT_EQ(&gdi::FontFor(description), c.font) << c.height << " " << c.face;
  }
  machine::Load("[machine]\ndpi = 120\n");
  EXPECT_EQ(&gdi::DialogFont(), &gdi::fonts::Sans12);
  machine::Load("");
  EXPECT_EQ(&gdi::DialogFont(), &gdi::fonts::Sans10);
}

TEST_F(Pixels, DialogFaceFrameAndColoursFollowTheWindowsVersion) {
  struct Case {
    const char* profile;
    bool threeD;
    COLORREF face;
    COLORREF inactiveCaption;
  };
  const Case cases[] = {
      {"[machine]\nwindows = 3.1\n", false, 0xFFFFFF, 0xFFFFFF},
      {"[machine]\nwindows = nt\n", false, 0xFFFFFF, 0xFFFFFF},
      {"[machine]\nwindows = 95\n", true, 0xC0C0C0, 0x808080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    machine::Load(c.profile);
    EXPECT_EQ(user::ThreeDLook(), c.threeD);
    user::PaintWindowPixels(window_, true);
    EXPECT_EQ(At(100, 30), c.face);
    EXPECT_EQ(window_->surface->At(60, 4 + 16), GetSysColor(2)) << "the active caption";
    user::PaintWindowPixels(window_, false);
    EXPECT_EQ(window_->surface->At(60, 4 + 16), c.inactiveCaption) << "the inactive caption";
    EXPECT_EQ(GetSysColor(3), c.inactiveCaption);
  }
}

TEST_F(Pixels, ClickInAnEditFieldPutsTheCaretAtTheNearestGap) {
  user::Window* edit = user::CreateWindowRecord("EDIT", "iiWW", WS_CHILD | WS_VISIBLE | WS_BORDER, {0, 0, 150, 20},
                                                window_, nullptr, 106);
  ASSERT_NE(edit, nullptr);
  machine::Load("[machine]\nwindows = 3.1\n");
  const gdi::BitmapFont& font = gdi::DialogFont();
  int i = font.Of('i').advance, w = font.Of('W').advance;
  int text = 1 + 2;  // where the text starts: a one-pixel border (flat look) and a two-pixel margin
  struct Case {
    int x;
    size_t caret;
  };
  const Case cases[] = {{0, 0},
                        {text + i / 2 - 1, 0},
                        {text + i / 2 + 1, 1},
                        {text + 2 * i + w / 2 + 1, 3},
                        {text + 2 * i + 2 * w + 20, 4}};
  for (const Case& c : cases) {
    edit->replaceOnType = true;
    SendMessage(edit->handle, WM_LBUTTONDOWN, 1, c.x);
    EXPECT_EQ(edit->caret, c.caret) << "x " << c.x;
    EXPECT_FALSE(edit->replaceOnType) << "a click ends the selection";
    EXPECT_EQ(GetFocus(), edit->handle);
  }
}

}  // namespace
