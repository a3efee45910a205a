// A person runs a finished file on a desktop: the window screen on a
// virtual X display, driven by mouse and keys, read back from screenshots by
// the colours of regions (never whole pictures, which a font update would
// break). KX_WINDOW_PICTURES=FOLDER keeps the pictures the README shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "support/host_files.h"
#include "support/program_run.h"
#include "support/sfx_file.h"
#include "support/wrong_password.h"
#include "xvfb_desktop.h"

namespace {

namespace fs = std::filesystem;
using wintest::Image;
using wintest::Rgb;

// The colours of the platform's default scheme.
constexpr Rgb kNavy{0, 0, 128}, kGrey{192, 192, 192}, kWhite{255, 255, 255}, kTeal{0, 128, 128}, kRed{255, 0, 0};

// The machine's screen is 640 by 480 pixels at 96 dpi: dialog units are
// 6 by 13 pixels per 4 by 8 units, the frame 4 pixels, the caption 18. The
// main dialog (270 by 114 units) is centred on the screen.
int UnitsX(int units) { return (units * 12 + 4) / 8; }
int UnitsY(int units) { return (units * 26 + 8) / 16; }
constexpr int kDialogWidth = 405 + 8, kDialogHeight = 185 + 8 + 18;
constexpr int kDialogLeft = (640 - kDialogWidth) / 2, kDialogTop = (480 - kDialogHeight) / 2;

using sfxtest::DosPath;
using sfxtest::Slurp;
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

class WindowScreen : public testing::Test {
 protected:
  void SetUp() override {
    if (!wintest::ToolsAvailable())
      GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed (scripts/ensure-packages.sh installs them)";
    desktop_ = std::make_unique<wintest::XvfbDesktop>();
    if (!desktop_->Ready()) GTEST_SKIP() << "Xvfb did not start";
    folder_ = sfxtest::FolderOfThisTest();
    target_ = folder_ / "ziel";
  }

  void Make(const std::vector<sfxtest::ZipEntry>& entries) {
    sfxtest::SfxFileLayout layout;
    layout.entries = entries;
    layout.tail[0] = DosPath(target_);
    sfxtest::WriteSfxFile(folder_ / "setup.exe", layout);
  }

  // Runs setup.exe on the display as `windows` (3.1 or 95) and waits for its window.
  void Start(const std::string& windows = "95") {
    std::ofstream(folder_ / "machine.ini") << "[machine]\nwindows = " << windows
                                           << "\nctl3d = no\nscreen = 640x480\ndpi = 96\n";
    desktop_->Start(folder_ / "setup.exe", folder_,
                    {"KORVEX_MACHINE=" + (folder_ / "machine.ini").string(),
                     "KORVEX_TRANSCRIPT=" + (folder_ / "log.jsonl").string()},
                    folder_ / "output.txt");
    auto origin = desktop_->WaitForWindow("Korvex Self-Extractor");
    ASSERT_TRUE(origin) << Slurp(folder_ / "output.txt");
    origin_ = *origin;
    Image shot;
    ASSERT_TRUE(desktop_->WaitUntil([&](const Image& s) { return CaptionActive(shot = s); }))
        << "the main dialog at " << origin_.first << "," << origin_.second << "; " << Describe(shot);
  }

  // Display pixels of a point of the main dialog's client area, in dialog units.
  int X(int units) const { return origin_.first + kDialogLeft + 4 + UnitsX(units) + dragX_; }
  int Y(int units) const { return origin_.second + kDialogTop + 4 + 18 + UnitsY(units) + dragY_; }
  // The centre of a control, given its rectangle in dialog units.
  void ClickControl(int x, int y, int cx, int cy) { desktop_->Click((X(x) + X(x + cx)) / 2, (Y(y) + Y(y + cy)) / 2); }

  // The main dialog's caption bar in the active colour: no other window is
  // on top. (Its second row from the bottom, which no letter of the title reaches.)
  bool CaptionActive(const Image& shot) const {
    return shot.At(origin_.first + kDialogLeft + dragX_ + 60, origin_.second + kDialogTop + dragY_ + 19) == kNavy;
  }
  Rgb Face(const Image& shot) const { return shot.At(X(100), Y(93)); }
  // The highlight-coloured pixels of the meter (control 201: 6, 98, 218 by 12 units).
  int MeterFill(const Image& shot) const { return shot.Count(X(6), Y(98), X(224), Y(110), kNavy); }

  void Keep(const Image& shot, const std::string& name, int left, int top, int right, int bottom) const {
    const char* folder = std::getenv("KX_WINDOW_PICTURES");
    if (folder && *folder) shot.SavePng(fs::path(folder) / name, left, top, right, bottom);
  }
  void KeepDialog(const Image& shot, const std::string& name) const {
    int left = origin_.first + kDialogLeft + dragX_, top = origin_.second + kDialogTop + dragY_;
    Keep(shot, name, left - 8, top - 8, left + kDialogWidth + 8, top + kDialogHeight + 8);
  }

  // What a failed step saw: the screenshot, kept with the test's files
  // (KX_KEEP_TEST_FOLDERS keeps them after the run).
  std::string Describe(const Image& shot) const {
    fs::path file = folder_ / "failed.png";
    shot.SavePng(file, 0, 0, shot.width, shot.height);
    return "screenshot " + file.string();
  }

  testing::AssertionResult Ended(int code = 0) {
    auto exit = desktop_->WaitForExit();
    if (exit && *exit == code) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "exit " << (exit ? std::to_string(*exit) : "none") << "; "
                                       << Slurp(folder_ / "output.txt") << Slurp(folder_ / "log.jsonl");
  }

  std::unique_ptr<wintest::XvfbDesktop> desktop_;
  fs::path folder_, target_;
  std::pair<int, int> origin_{};
  int dragX_ = 0, dragY_ = 0;
};

TEST_F(WindowScreen, MainDialogAppearsCentredAtItsSizeInTheLookOfTheWindowsVersion) {
  struct Case {
    const char* windows;
    Rgb face;  // Windows 3.1 without the 3-D controls library: white; Windows 95: grey
  };
  for (const Case& c : {Case{"3.1", kWhite}, Case{"95", kGrey}}) {
    SCOPED_TRACE(c.windows);
    Make({{"hallo.txt", "Hallo\n"}});
    Start(c.windows);
    Image shot = desktop_->Screenshot();
    int left = origin_.first + kDialogLeft, top = origin_.second + kDialogTop;
    EXPECT_EQ(shot.At(left - 2, top + 50), kTeal) << "the desktop left of the dialog";
    EXPECT_NE(shot.At(left + 1, top + 50), kTeal) << "the dialog's frame";
    EXPECT_NE(shot.At(left + kDialogWidth - 1, top + kDialogHeight - 1), kTeal);
    EXPECT_EQ(shot.At(left + kDialogWidth + 1, top + kDialogHeight + 1), kTeal);
    EXPECT_EQ(Face(shot), c.face);
    // Texts are drawn: black ink in the intro and on the "&Unzip" button.
    EXPECT_GT(shot.Count(X(6), Y(6), X(206), Y(30), {0, 0, 0}), 200);
    EXPECT_GT(shot.Count(X(210), Y(6), X(264), Y(20), {0, 0, 0}), 40);
    if (std::string(c.windows) == "95") KeepDialog(shot, "window-main-dialog.png");
    desktop_->Keys("Escape");
    EXPECT_TRUE(Ended());
    // Without long names (3.1) the program knows its file by the short name.
    std::string title = std::string("Korvex Self-Extractor - ") + (c.face == kWhite ? "SETUP.EXE" : "setup.exe");
    EXPECT_NE(Slurp(folder_ / "log.jsonl").find(R"({"event":"dialog_open","title":")" + title + "\"}"),
              std::string::npos);
  }
}

TEST_F(WindowScreen, ClicksOnTheCheckBoxAndUnzipExtractAndTheDialogIsDraggedAndClosedByItsCloseBox) {
  Make({{"hallo.txt", "Hallo\n"}, {"docs/lies.txt", "Lies mich.\n"}});
  fs::create_directories(target_);
  std::ofstream(target_ / "hallo.txt") << "alt\n";
  Start();
  ClickControl(6, 56, 161, 10);  // "Dateien ohne &Nachfrage Überschreiben": no question comes
  ClickControl(210, 6, 54, 14);  // "&Unzip"
  // The result box comes up over the dialog, which turns inactive.
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return !CaptionActive(shot); }));
  EXPECT_EQ(Slurp(target_ / "hallo.txt"), "Hallo\n");
  EXPECT_EQ(Slurp(target_ / "docs" / "lies.txt"), "Lies mich.\n");
  desktop_->Keys("Return");
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return CaptionActive(shot); }));
  // Dragged by its caption, the dialog follows the mouse.
  int captionX = origin_.first + kDialogLeft + 150, captionY = origin_.second + kDialogTop + 12;
  desktop_->Drag(captionX, captionY, captionX + 40, captionY + 30);
  dragX_ = 40, dragY_ = 30;
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return CaptionActive(shot); })) << "moved by 40, 30";
  EXPECT_EQ(desktop_->Screenshot().At(origin_.first + kDialogLeft + 20, origin_.second + kDialogTop + 19), kTeal);
  // The close box at the caption's right end (Windows 95).
  desktop_->Click(origin_.first + kDialogLeft + dragX_ + kDialogWidth - 14, origin_.second + kDialogTop + dragY_ + 12);
  EXPECT_TRUE(Ended());
  EXPECT_NE(Slurp(folder_ / "log.jsonl").find(R"("text":"2 Dateien erfolgreich mit Unzip entpackt","answer":"IDOK"})"),
            std::string::npos);
}

TEST_F(WindowScreen, ScaledByTwoEveryPixelIsASquareAndClicksLandWhereTheyShow) {
  Make({{"hallo.txt", "Hallo\n"}});
  desktop_ = std::make_unique<wintest::XvfbDesktop>(2560, 1600);
  ASSERT_TRUE(desktop_->Ready());
  std::ofstream(folder_ / "machine.ini") << "[machine]\nscreen = 640x480\ndpi = 96\n";
  desktop_->Start(folder_ / "setup.exe", folder_,
                  {"KORVEX_MACHINE=" + (folder_ / "machine.ini").string(), "KORVEX_SCALE=2"}, folder_ / "output.txt");
  auto origin = desktop_->WaitForWindow("Korvex Self-Extractor");
  ASSERT_TRUE(origin) << Slurp(folder_ / "output.txt");
  auto at = [&](int x, int y) { return std::make_pair(origin->first + 2 * x, origin->second + 2 * y); };
  auto caption = at(kDialogLeft + 60, kDialogTop + 19);
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) {
    // Both pixels of the doubled caption row, and the desktop beside the doubled dialog.
    auto beside = at(kDialogLeft + kDialogWidth + 1, kDialogTop + 19);
    return shot.At(caption.first, caption.second) == kNavy && shot.At(caption.first + 1, caption.second + 1) == kNavy &&
           shot.At(beside.first, beside.second) == kTeal;
  }));
  auto unzip = at(kDialogLeft + 4 + UnitsX(237), kDialogTop + 22 + UnitsY(13));
  desktop_->Click(unzip.first, unzip.second);
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image&) { return fs::exists(target_ / "hallo.txt"); }));
  desktop_->Keys("Return Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(WindowScreen, AButtonShowsPressedWhileHeldAndLetGoElsewhereDoesNothing) {
  Make({{"hallo.txt", "Hallo\n"}});
  Start();
  // "&Info" (112: 210, 60, 54, 14): the second row of its edge is the
  // shadow colour only while it is pressed (a raised bevel otherwise).
  constexpr Rgb kShadow{128, 128, 128};
  int edgeX = X(210) + 10, edgeY = Y(60) + 1;
  EXPECT_NE(desktop_->Screenshot().At(edgeX, edgeY), kShadow);
  desktop_->Press((X(210) + X(264)) / 2, (Y(60) + Y(74)) / 2);
  EXPECT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return shot.At(edgeX, edgeY) == kShadow; })) << "pressed";
  desktop_->Release(X(100), Y(93));  // let go over the dialog's face
  EXPECT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return shot.At(edgeX, edgeY) != kShadow; })) << "up again";
  EXPECT_FALSE(desktop_->WaitUntil([&](const Image& shot) { return !CaptionActive(shot); }, std::chrono::seconds(1)))
      << "no about box";
  desktop_->Keys("Escape");
  EXPECT_TRUE(Ended());
  EXPECT_EQ(Slurp(folder_ / "log.jsonl").find(R"("event":"box")"), std::string::npos);
}

TEST_F(WindowScreen, TypedFolderWithTheCaretPlacedByAClickThenTabAndEnter) {
  Make({{"hallo.txt", "Hallo\n"}});
  Start();
  // The field's text is selected: typing replaces it (a folder relative to the current one).
  desktop_->Type("anders");
  // A click behind the text puts the caret at its end (no selection): "2" is added.
  ClickControl(150, 39, 40, 12);
  desktop_->Type("2");
  desktop_->Keys("Tab Return");  // Tab to the check box; Enter presses the default button
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return !CaptionActive(shot); }));
  EXPECT_EQ(Slurp(folder_ / "anders2" / "hallo.txt"), "Hallo\n");
  desktop_->Keys("Return");
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return CaptionActive(shot); }));
  desktop_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(WindowScreen, OverwriteQuestionsComeOverTheDialogAndTheMeterGrowsBetweenThem) {
  // Two large entries, each followed by a file that is there already: the
  // run stops at a question after each, with the meter shown behind it.
  Make({{"eins.bin", RandomBytes(3 << 20, 1)},
        {"a.txt", "neu a\n"},
        {"zwei.bin", RandomBytes(3 << 20, 2)},
        {"b.txt", "neu b\n"}});
  fs::create_directories(target_);
  std::ofstream(target_ / "a.txt") << "alt a\n";
  std::ofstream(target_ / "b.txt") << "alt b\n";
  Start();
  desktop_->Keys("Return");
  Image first;
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) {
    first = shot;
    return !CaptionActive(shot) && MeterFill(shot) > 0;
  }));
  KeepDialog(first, "window-overwrite-and-meter.png");
  desktop_->Keys("j");  // "&Ja"
  Image second;
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) {
    second = shot;
    return !CaptionActive(shot) && MeterFill(shot) > MeterFill(first);
  })) << "the filled part grew: " << MeterFill(first) << " then " << MeterFill(second);
  EXPECT_GT(MeterFill(first), UnitsX(218) * 6) << "about half of the meter";
  EXPECT_LT(MeterFill(first), MeterFill(second));
  desktop_->Keys("n");  // "&Nein": b.txt stays
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return MeterFill(shot) == 0 && !CaptionActive(shot); }))
      << "the meter is hidden again under the result box";
  desktop_->Keys("Return");
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return CaptionActive(shot); }));
  desktop_->Keys("Escape");
  EXPECT_TRUE(Ended());
  EXPECT_EQ(Slurp(target_ / "a.txt"), "neu a\n");
  EXPECT_EQ(Slurp(target_ / "b.txt"), "alt b\n");
}

TEST_F(WindowScreen, AKeyDuringTheRunReachesTheCancelPollAndNoControl) {
  // The overwrite question of a.txt holds the run just before a large entry:
  // "j" answers it, and "x" comes while the large entry is written.
  Make({{"a.txt", "neu\n"}, {"gross.bin", RandomBytes(24 << 20, 3)}});
  fs::create_directories(target_);
  std::ofstream(target_ / "a.txt") << "alt\n";
  Start();
  desktop_->Keys("Return");
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return !CaptionActive(shot); })) << "the overwrite question";
  // Enter, in line behind "x", answers the cancel question with its default, "&Nein": the run goes on.
  desktop_->Keys("j x Return");
  // The result box: the whole file written, a box over the dialog.
  Image seen;
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) {
    seen = shot;
    std::error_code error;
    return fs::file_size(target_ / "gross.bin", error) == (24u << 20) && !CaptionActive(shot);
  })) << Slurp(folder_ / "log.jsonl") << Describe(seen);
  desktop_->Keys("Return");
  ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return CaptionActive(shot); }));
  desktop_->Keys("Escape");
  EXPECT_TRUE(Ended());
  std::string log = Slurp(folder_ / "log.jsonl");
  EXPECT_NE(log.find(R"("text":"Unzip-Vorgang abbrechen ?","answer":"IDNO"})"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("text":"2 Dateien erfolgreich mit Unzip entpackt","answer":"IDOK"})"), std::string::npos);
}

TEST_F(WindowScreen, PasswordDialogTakesThePasswordAndAWrongOneGetsTheStopBox) {
  fs::create_directories(folder_ / "src");
  std::ofstream(folder_ / "src" / "geheim.txt") << "streng geheim\n";
  ASSERT_EQ(std::system(("cd '" + (folder_ / "src").string() + "' && zip -q -P sesam ../enc.zip geheim.txt").c_str()), 0);
  std::string make = std::string(KX_KXMAKE_PATH) + " --stub '" + std::string(KX_KXSFX_PATH) + "' --folder '" +
                     DosPath(target_) + "' -o '" + (folder_ / "setup.exe").string() + "' '" +
                     (folder_ / "enc.zip").string() + "' >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string wrong = sfxtest::WrongPasswordFor(Slurp(folder_ / "enc.zip"), "falsch");
  for (const std::string& password : {wrong, std::string("sesam")}) {
    SCOPED_TRACE(password);
    Start();
    desktop_->Keys("alt+u");
    Image asked;
    ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) {
      asked = shot;
      return !CaptionActive(shot);
    }));
    if (password == "sesam") KeepDialog(asked, "window-password-dialog.png");
    desktop_->Type(password);
    desktop_->Keys("Return");
    if (password == wrong) {
      // "Falsches Kennwort" in a box with the stop icon; the run ends.
      ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return shot.Count(0, 0, 1024, 768, kRed) > 200; }));
      desktop_->Keys("Return");
      EXPECT_TRUE(Ended());
      EXPECT_FALSE(fs::exists(target_ / "geheim.txt"));
      continue;
    }
    ASSERT_TRUE(desktop_->WaitUntil([&](const Image&) { return fs::exists(target_ / "geheim.txt"); }));
    desktop_->Keys("Return");
    ASSERT_TRUE(desktop_->WaitUntil([&](const Image& shot) { return CaptionActive(shot); }));
    desktop_->Keys("Escape");
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Slurp(target_ / "geheim.txt"), "streng geheim\n");
  }
}

}  // namespace
