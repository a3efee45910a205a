// GDI on the character canvas: fonts, extents, clipped and opaque text, and
// snapshots that show a bar's fill.
#include <gtest/gtest.h>

#include <string>

#include "gdi/canvas.h"
#include "machine/machine.h"
#include "screen/screen.h"
#include "template_builder.h"
#include "user/render.h"
#include "user/window_manager.h"
#include "win16.h"

namespace {

// Fill percentage that BarProc reads on every paint; tests set it before calling Snapshot and put
// it back to 50 afterwards, because later tests expect half a bar.
int position = 50;

// A bar like the program's meter: the filled part in the highlight colour,
// the text centred and drawn twice, clipped at the split.
LRESULT BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  LOGFONT description{};
  // A negative lfHeight asks for a character height in pixels: 6 points at the context's dpi, for
  // example 120 * 6 / -72 = -10, the value the first test checks.
  description.lfHeight = GetDeviceCaps(dc, LOGPIXELSY) * 6 / -72;
  lstrcpy(description.lfFaceName, "Helv");
  HFONT font = CreateFontIndirect(&description);
  HGDIOBJ old = SelectObject(dc, font);
  RECT client;
  GetClientRect(window, &client);
  // Multiplying before dividing keeps integer precision: at 50 percent of a 120-pixel client the
  // split is at 60, at 0 it is 0 (nothing filled), and at 100 it is the right edge.
  int split = position * client.right / 100;
  const char* text = "Dekomprimiere A.TXT";
  int x = client.right / 2;
  // GetTextExtent packs the width in the low word and the height in the high word, as the extent
  // test below shows, so HIWORD is the height of one line.
  int y = (client.bottom - HIWORD(GetTextExtent(dc, "X", 1))) / 4;
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  RECT filled{0, 0, split, client.bottom};
  // The first pass paints the filled part in highlight colours; ETO_OPAQUE fills the rectangle and
  // ETO_CLIPPED keeps the centred text inside it.
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text, lstrlen(text), nullptr);
  SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  RECT empty{split, 0, client.right, client.bottom};
  // Same x and y with the colours swapped: the two clipped halves meet at the split and read as
  // one line, which the canvas expectation in the bar test relies on.
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &empty, text, lstrlen(text), nullptr);
  // The old font is selected back before DeleteObject, because a font that is still selected is
  // not deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  EndPaint(window, &paint);
  return 0;
}

// Runs a dialog with one Meter bar and one static, and returns the first snapshot event of the
// transcript, or an empty string if there is none; the script takes one snapshot, then Esc sends
// IDCANCEL, which the dialog procedure answers with EndDialog.
std::string Snapshot(const std::string& title) {
  screen::UseScript("snapshot\nkey Esc");
  WNDCLASS wc{};
  wc.lpfnWndProc = BarProc;
  wc.lpszClassName = "Meter";
  // EmptyAndFullBar calls this twice, so the class has to register again successfully on each
  // call.
  EXPECT_TRUE(RegisterClass(&wc));
  TemplateBuilder t(kDialogStyle, 0, 0, 120, 40, title);
  // The bar item names its class as "meter", and the snapshot reports it as "Meter"; 0x82 is the
  // template's atom for a static.
  t.Item(4, 4, 80, 12, 201, WS_CHILD | WS_VISIBLE | WS_BORDER, "meter", "")
      .Item(4, 24, 112, 8, 109, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0x82, "Status & mehr");
  HGLOBAL block = t.Global();
  // Returning TRUE only for WM_INITDIALOG gives the focus to the first tab stop; every other
  // message falls through to the default handling.
  DialogBoxIndirect(nullptr, block, nullptr, [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
    if (message == WM_COMMAND && wParam == IDCANCEL) EndDialog(dialog, 0);
    return message == WM_INITDIALOG;
  });
  GlobalFree(block);
  // rfind at position 0 matches only at the start, so this is a prefix test.
  for (const auto& line : screen::TranscriptLines())
    if (line.rfind("{\"event\":\"snapshot\"", 0) == 0) return line;
  return "";
}

TEST(Canvas, FontsKeepTheirDescriptionAndDpiComesFromTheMachine) {
  machine::Load("[machine]\ndpi = 120\n");
  gdi::ResetGdi();
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
  LOGFONT description{};
  // 120 dpi * 6 / -72 = -10, which both FontDescription and LastCreatedFont must report back
  // unchanged.
  description.lfHeight = GetDeviceCaps(screen, LOGPIXELSY) * 6 / -72;
  HFONT font = CreateFontIndirect(&description);
  ASSERT_NE(gdi::FontDescription(font), nullptr);
  EXPECT_EQ(gdi::FontDescription(font)->lfHeight, -10);
  HGDIOBJ old = SelectObject(screen, font);
  EXPECT_NE(old, nullptr) << "a context starts with the system font";
  EXPECT_FALSE(DeleteObject(font)) << "a selected font is not deleted";
  SelectObject(screen, old);
  EXPECT_TRUE(DeleteObject(font));
  // LastCreatedFont still answers after the only font is gone, so it keeps a copy of the
  // description.
  EXPECT_EQ(gdi::LiveFonts(), 0);
  EXPECT_EQ(gdi::LastCreatedFont().lfHeight, -10);
  DeleteDC(screen);
  // Resetting the machine puts the dpi back to the default for the tests that follow.
  machine::Load("");
}

TEST(Canvas, DialogUnitsMapToCellsAndPixelsWithTheFontsBaseUnits) {
  machine::Load("");
  EXPECT_EQ(user::BaseUnits().x, 6);
  EXPECT_EQ(user::BaseUnits().y, 13);
  // With base units 6 by 13, x scales by 6/4 (270 gives 405) and y by 13/8 (114 gives 185.25, cut
  // to 185).
  EXPECT_EQ(user::DialogXToPixels(270), 405);
  EXPECT_EQ(user::DialogYToPixels(114), 185);
  // A cell is 6 pixels wide and 13 high: the width 300 makes 50 columns and the height 39 makes 3
  // rows.
  gdi::CellRange cells = gdi::CellsOf({9, 10, 309, 49});  // 6,6,200,24 in dialog units
  EXPECT_EQ(cells.left, 1);
  EXPECT_EQ(cells.right - cells.left, 50) << "4 dialog units per column";
  EXPECT_EQ(cells.top, 1);
  EXPECT_EQ(cells.bottom - cells.top, 3) << "8 dialog units per row";
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // 13 characters measure 13 * 6 = 78 pixels wide, with the height of one 13-pixel row in the high
  // word.
  EXPECT_EQ(GetTextExtent(screen, "Dekomprimiere", 13), static_cast<DWORD>(13 * 6 | (13 << 16)));
  DeleteDC(screen);
}

TEST(Canvas, BarShowsItsFillAndTheTextFlipsAtTheSplit) {
  machine::Load("");
  position = 50;
  std::string snapshot = Snapshot("Balken");
  // The bar is 80 dialog units = 20 cells wide from column 1, on row 1; half is filled.
  EXPECT_NE(snapshot.find(R"("fill":["                              "," ##########                   ",)"),
            std::string::npos)
      << snapshot;
  // The canvas row holds the whole text even though each ExtTextOut drew only the part inside its
  // own rectangle.
  EXPECT_NE(snapshot.find(R"("canvas":["                              ","  Dekomprimiere A.TXT         ",)"),
            std::string::npos)
      << "both halves of the text together";
  EXPECT_NE(snapshot.find(R"("id":201,"class":"Meter","text":"","visible":true)"), std::string::npos);
  EXPECT_NE(snapshot.find("Status & mehr"), std::string::npos) << "SS_NOPREFIX shows the ampersand";
}

TEST(Canvas, EmptyAndFullBar) {
  machine::Load("");
  position = 0;
  std::string empty = Snapshot("Leer");
  EXPECT_EQ(empty.find('#'), std::string::npos) << empty;
  position = 100;
  std::string full = Snapshot("Voll");
  // At 100 percent all 20 cells of the bar are filled.
  EXPECT_NE(full.find(std::string(20, '#')), std::string::npos) << full;
  position = 50;
}

TEST(Canvas, ClippedTextStaysInsideItsRectangle) {
  machine::Load("");
  screen::UseScript("");
  HWND window = nullptr;
  user::Window* top = user::CreateWindowRecord("#32770", "T", WS_POPUP | WS_CAPTION, {0, 0, 120, 26}, nullptr,
                                               nullptr, 0);
  window = top->handle;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT clip{12, 0, 36, 13};  // columns 2 to 5 of row 0
  // The text starts at column 0 and the clip covers only pixels 12 to 36, so only the letters that
  // fall in columns 2 to 5 appear: C, D, E and F.
  ExtTextOut(dc, 0, 0, ETO_CLIPPED, &clip, "ABCDEFGHIJ", 10, nullptr);
  ExtTextOut(dc, 0, 13, 0, nullptr, "0123456789012345678901234", 25, nullptr);  // cut at the window's edge
  EndPaint(window, &paint);
  // The window is 120 by 26 pixels, which gives 2 rows of 20 columns each, padded with spaces.
  auto rows = top->canvas->TextRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "  CDEF              ");
  EXPECT_EQ(rows[1], "01234567890123456789");
  DestroyWindow(window);
}


// A static's text that wraps into more lines than its rectangle holds runs
// on into rows below that no control covers, and stops at one that does.
TEST(Canvas, StaticTextRunsOnIntoFreeRowsBelow) {
  machine::Load("");
  screen::UseScript("");
  for (bool fieldRightBelow : {false, true}) {
    user::Window* top = user::CreateWindowRecord("#32770", "T", WS_POPUP | WS_CAPTION | WS_VISIBLE, {0, 0, 120, 100}, nullptr,
                                                 nullptr, 0);
    // Ten columns and two rows: the text needs three.
    user::CreateWindowRecord("STATIC", "eins zwei drei vier fuenf", WS_CHILD | WS_VISIBLE, {0, 0, 60, 26}, top,
                             nullptr, 1);
    // 26 is row 2, directly below the static's two rows; 52 is row 4, which leaves row 2 free.
    int fieldTop = fieldRightBelow ? 26 : 52;
    user::CreateWindowRecord("EDIT", "", WS_CHILD | WS_VISIBLE, {0, fieldTop, 60, fieldTop + 13}, top, nullptr, 2);
    user::RenderWindow(top);
    auto rows = top->canvas->TextRows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].substr(0, 10), "eins zwei ");
    EXPECT_EQ(rows[1].substr(0, 10), "drei vier ");
    // An edit field renders as brackets filling its 10 columns and takes the row that the third
    // line of the static would have used.
    EXPECT_EQ(rows[2].substr(0, 10), fieldRightBelow ? "[        ]" : "fuenf     ");
    DestroyWindow(top->handle);
  }
}

}  // namespace
