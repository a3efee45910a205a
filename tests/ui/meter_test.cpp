// The "Meter" control in-process on the stand-in's character canvas: how it
// fills, where its text goes, its font, and the current-file text.
#include <gtest/gtest.h>

#include <algorithm>

#include "extract/extract.h"
#include "gdi/canvas.h"
#include "machine/machine.h"
#include "run/message_table_fixture.h"
#include "screen/screen.h"
#include "ui/ui.h"
#include "user/render.h"
#include "user/window_manager.h"

namespace {

// The meter's rectangle in dialog pixels. Painted converts this same rectangle to canvas cells, so
// it must match the rectangle passed to CreateWindowRecord.
constexpr RECT kMeterPixels = {6, 30, 333, 50};

class Meter : public ::testing::Test {
 protected:
  void SetUp() override { Start(""); }
  // Sfx, the screen script and the machine profile are global, so each test resets them to
  // defaults for the next one.
  void TearDown() override {
    screen::UseNoScript();
    machine::Load("");
    ResetSfxState();
  }
  // Can be called again within a test, as the font test does. Each call reloads the profile,
  // resets Sfx and builds fresh windows.
  void Start(const std::string& machineProfile) {
    machine::Load(machineProfile);
    screen::UseScript("");
    ResetSfxState();
    // Sfx.MessageTable only points into table_, so the fixture keeps the table alive for the whole
    // test.
    table_ = ZlibMessageTable();
    Sfx.MessageTable = table_.data();
    // The path mixes "\\" and "/". The expected text "datei.txt" shows that the name is taken
    // after the last separator of either kind.
    lstrcpy(Sfx.EntryPathAnsi, "C:\\ZIEL\\ordner/datei.txt");
    RegisterMeterClass(nullptr);
    dialog_ = user::CreateWindowRecord("#32770", "Test", WS_POPUP | WS_VISIBLE, {0, 0, 400, 150}, nullptr, nullptr, 0);
    status_ = user::CreateWindowRecord("Static", "", WS_CHILD | WS_VISIBLE, {0, 60, 400, 80}, dialog_, nullptr, ID_STATUS);
    meter_ = user::CreateWindowRecord("meter", "", WS_CHILD | WS_VISIBLE | WS_BORDER, kMeterPixels, dialog_, nullptr,
                                      ID_METER);
    ASSERT_NE(meter_, nullptr);
    Sfx.MainWindow = dialog_->handle;
  }
  // The meter's cells of the canvas: its text and where it is filled.
  std::pair<std::vector<std::string>, std::vector<std::string>> Painted() {
    // Renders the whole dialog, then cuts the meter's cell columns out of each of its rows, in
    // both the text layer and the fill layer.
    user::RenderWindow(dialog_);
    gdi::CellRange cells = gdi::CellsOf(kMeterPixels);
    std::vector<std::string> text, fill;
    auto textRows = dialog_->canvas->TextRows();
    auto fillRows = dialog_->canvas->FillRows();
    for (int row = cells.top; row < cells.bottom; ++row) {
      text.push_back(textRows[row].substr(cells.left, cells.right - cells.left));
      fill.push_back(fillRows[row].substr(cells.left, cells.right - cells.left));
    }
    return {text, fill};
  }
  // The largest count of '#' cells in any row, which is the number of filled columns.
  static size_t Filled(const std::vector<std::string>& fill) {
    size_t most = 0;
    for (const auto& row : fill) most = std::max<size_t>(most, std::count(row.begin(), row.end(), '#'));
    return most;
  }
  static bool Shows(const std::vector<std::string>& text, const std::string& wanted) {
    return std::any_of(text.begin(), text.end(), [&](const std::string& row) { return row.find(wanted) != row.npos; });
  }
  std::vector<char> table_;
  user::Window* dialog_ = nullptr;
  user::Window* status_ = nullptr;
  user::Window* meter_ = nullptr;
};

TEST_F(Meter, StartsHalfFull) {
  EXPECT_EQ(SendMessage(meter_->handle, MTR_GETRANGE, 0, 0), 100);
  EXPECT_EQ(SendMessage(meter_->handle, MTR_GETPOS, 0, 0), 50);
  EXPECT_EQ(SendMessage(meter_->handle, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_STATIC));
}

TEST_F(Meter, FillsFromTheLeftWithTheFileNameCentred) {
  SendMessage(meter_->handle, MTR_SETPOS, 0, 0);
  auto [empty, emptyFill] = Painted();
  ASSERT_FALSE(empty.empty());
  // The width of the first text row is the meter's width in cells, and the fill checks compare
  // against it.
  size_t width = empty[0].size();
  EXPECT_EQ(Filled(emptyFill), 0u);
  EXPECT_TRUE(Shows(empty, "Dekomprimiere datei.txt"));

  SendMessage(meter_->handle, MTR_SETPOS, 50, 0);
  auto [half, halfFill] = Painted();
  // Position 50 of range 100 fills about half the width. The one-cell tolerance allows for
  // rounding, for example 20 or 21 cells of a width of 41.
  EXPECT_NEAR(static_cast<double>(Filled(halfFill)), width / 2.0, 1.0);
  for (const auto& row : halfFill) {
    size_t n = std::count(row.begin(), row.end(), '#');
    EXPECT_EQ(row.substr(0, n), std::string(n, '#')) << "filled from the left: " << row;
  }
  EXPECT_TRUE(Shows(half, "Dekomprimiere datei.txt")) << "the text runs on across the split";

  SendMessage(meter_->handle, MTR_SETPOS, 100, 0);
  auto [full, fullFill] = Painted();
  EXPECT_EQ(Filled(fullFill), width);
  EXPECT_TRUE(Shows(full, "Dekomprimiere datei.txt"));
}

TEST_F(Meter, RangeZeroPaintsEmpty) {
  // With range 0 no cell is filled.
  SendMessage(meter_->handle, MTR_SETRANGE, 0, 0);
  EXPECT_EQ(Filled(Painted().second), 0u);
}

TEST_F(Meter, FontIsSixPointHelvAndIsDeletedAgain) {
  // The heights match 6 × dpi / 72: 8 at 96 dpi and 10 at 120 dpi. They are negative because
  // LOGFONT takes a negative height as the character height.
  for (const auto& [profile, height] : {std::pair{"", -8}, std::pair{"[machine]\ndpi = 120\n", -10}}) {
    // Rebuilding the windows per profile makes each paint use that profile's dpi.
    Start(profile);
    size_t before = gdi::FontsCreated();
    Painted();
    ASSERT_GT(gdi::FontsCreated(), before) << profile;
    const LOGFONT& font = gdi::LastCreatedFont();
    EXPECT_EQ(font.lfHeight, height) << profile;
    EXPECT_STREQ(font.lfFaceName, "Helv");
    EXPECT_EQ(font.lfWeight, 0);
    EXPECT_EQ(gdi::LiveFonts(), 0) << "each paint deletes its font";
  }
}

TEST_F(Meter, CurrentFileTextIsCutToItsBuffer) {
  std::string longName(120, 'n');
  lstrcpy(Sfx.EntryPathAnsi, ("C:\\" + longName).c_str());
  char text[100];
  CurrentFileText(text, sizeof text);
  // A 100-byte buffer holds 99 characters and the terminator. "Dekomprimiere " takes 14 of them,
  // which leaves 85 of the 120 n's.
  EXPECT_EQ(std::string(text), "Dekomprimiere " + longName.substr(0, 99 - 14));
}

TEST_F(Meter, CurrentFileGoesToTheStatusLineOnlyWhileTheMeterIsHidden) {
  // With MeterShown at 0 the status line follows the entry. Once it is 1 the second call leaves
  // the line unchanged, so zweite.txt never reaches it.
  Sfx.MeterShown = 0;
  ShowCurrentFile();
  EXPECT_EQ(status_->text, "Dekomprimiere datei.txt");
  lstrcpy(Sfx.EntryPathAnsi, "zweite.txt");
  Sfx.MeterShown = 1;
  ShowCurrentFile();
  EXPECT_EQ(status_->text, "Dekomprimiere datei.txt");
}

}  // namespace
