// A person runs a finished file in a terminal: what they see at each step
// and what their keys do, in a terminal of tmux.
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>

#include "support/host_files.h"
#include "support/program_run.h"
#include "support/sfx_file.h"
#include "support/wrong_password.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;
using termtest::TmuxSession;

using sfxtest::DosPath;
using sfxtest::Slurp;
// The constant seed makes every run produce the same bytes. Each char keeps the low byte of a
// 32-bit draw.
std::string RandomBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// The line of the screen that holds `text` (empty when none does).
std::string LineWith(const std::string& screen, const std::string& text) {
  // The first line that contains the text wins, so if the text appears twice, the upper line is
  // returned.
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);)
    if (line.find(text) != std::string::npos) return line;
  return "";
}

// The terminal column of a byte offset in a line of UTF-8.
int ColumnOf(const std::string& line, size_t offset) {
  // Skips the continuation bytes of UTF-8 (bits 10xxxxxx), so each character counts once, assuming
  // one column per character. For "│ a" at offset 4, the three bytes of "│" count 1 and the space
  // counts 2, giving column 2.
  int column = 0;
  for (size_t i = 0; i < offset && i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  return column;
}

// Row index counted from 0 (as tmux's cursor_y is) of the first line holding the text, or -1 if no
// line does.
int LineNumberOf(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  int number = 0;
  for (std::string line; std::getline(lines, line); ++number)
    if (line.find(text) != std::string::npos) return number;
  return -1;
}

// The opening of the main dialog's intro. Tests use it to find the dialog on the screen and its
// left edge.
constexpr const char* kIntro = "Klicken Sie auf \"Unzip\", um alle Dateien in";
constexpr const char* kCancelQuestion = "Unzip-Vorgang abbrechen ?";
// A UTF-8 locale and a terminal type with 256 colours. Tests of other terminals pass their own
// environment to Start.
constexpr const char* kUtf8Terminal = "LC_ALL=C.UTF-8 TERM=screen-256color";

// Each test gets a fresh folder. Make writes setup.exe into it, and Start runs that file in a tmux
// session whose shell starts in the same folder.
class TerminalScreen : public testing::Test {
 protected:
  void SetUp() override {
    // Skips instead of failing, so the suite passes on hosts without tmux.
    if (!termtest::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    folder_ = sfxtest::FreshFolder("terminal");
    // Only a path. Tests that need the folder to exist before the run create it themselves.
    target_ = folder_ / "ziel";
  }

  // A finished file that extracts the entries into target_.
  void Make(const std::vector<sfxtest::ZipEntry>& entries) {
    sfxtest::SfxFileLayout layout;
    layout.entries = entries;
    // tail[0] is the folder entry of the settings tail. The main dialog shows it in its folder
    // field, in DOS form.
    layout.tail[0] = DosPath(target_);
    sfxtest::WriteSfxFile(folder_ / "setup.exe", layout);
  }

  // Runs setup.exe in a fresh terminal and waits for the main dialog.
  void Start(int columns = 100, int rows = 30, const std::string& environment = kUtf8Terminal) {
    tmux_ = std::make_unique<TmuxSession>(columns, rows, folder_, environment);
    // The echo puts the exit status on the screen once the program has given the terminal back.
    // Ended waits for that line.
    tmux_->Line("./setup.exe; echo EXIT=$?");
    // A prefix of the caption is enough to know that the main dialog is drawn.
    ASSERT_TRUE(tmux_->WaitFor("Korvex Self-Extractor - setup.ex")) << tmux_->Screen();
  }

  // A program ended by a signal shows up here as 128 plus the signal number.
  bool Ended(int code = 0) { return tmux_->WaitFor("EXIT=" + std::to_string(code)); }

  fs::path folder_, target_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(TerminalScreen, MainDialogShowsTheIntroTheFolderAndTheKeys) {
  Make({{"hallo.txt", "Hallo\n"}});
  Start();
  std::string screen = tmux_->Screen();
  EXPECT_NE(screen.find(kIntro), std::string::npos) << screen;
  EXPECT_NE(screen.find("setup.exe in den angegebenen Ordner zu entpacken."), std::string::npos) << screen;
  // The folder field opens with "[" directly followed by the folder.
  EXPECT_NE(screen.find("[" + DosPath(target_)), std::string::npos) << screen;
  EXPECT_NE(screen.find("Dateien ohne Nachfrage Überschreiben"), std::string::npos) << "German text, UTF-8";
  EXPECT_NE(screen.find("<   Unzip    >"), std::string::npos) << "the default button";
  EXPECT_NE(screen.find("Tab Weiter"), std::string::npos) << "the bar of keys";
  // The text cursor stands behind the folder in its field, which has the focus.
  auto cursor = tmux_->CursorAt();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, LineNumberOf(screen, "[" + DosPath(target_)));
  std::string field = LineWith(screen, "[" + DosPath(target_));
  // The cursor stands one past the last character of the path. With "[" at column 20 and a
  // 10-character path, that is column 31.
  EXPECT_EQ(cursor.column, ColumnOf(field, field.find('[')) + 1 + static_cast<int>(DosPath(target_).size()));
  // The caption of the active window is marked, the mnemonics underlined.
  std::string styled = tmux_->ScreenWithStyles();
  // SGR 44 is a blue background, which marks the caption of the active window.
  EXPECT_NE(LineWith(styled, "Korvex Self-Extractor - setup.exe").find("\x1b[44m"), std::string::npos);
  // SGR 4 underlines the U that &Unzip makes the mnemonic.
  EXPECT_NE(styled.find("\x1b[4mU\x1b[0m"), std::string::npos) << "&Unzip";
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, TypedFolderGetsTheFilesAndTheResultStaysInTheStatusLine) {
  Make({{"hallo.txt", "Hallo\n"}, {"docs/lies.txt", "Lies mich.\n"}});
  fs::path typed = folder_ / "anders";
  // The folder field's text is selected: typing replaces it; the edit keys work.
  Start();
  // The folder text starts selected, so this replaces it with the new path followed by "XY".
  tmux_->Text(DosPath(typed) + "XY");
  // Left goes between X and Y, BSpace removes X, Delete removes Y, Home goes to the start, and
  // Delete removes the path's first character.
  tmux_->Keys("Left BSpace Delete Home Delete");
  // Types that first character back, so the field holds exactly the typed path.
  tmux_->Text("C");
  // The space behind the path shows that nothing is left after it in the field.
  ASSERT_TRUE(tmux_->WaitFor("[" + DosPath(typed) + " ")) << tmux_->Screen();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("2 Dateien erfolgreich mit Unzip entpackt")) << tmux_->Screen();
  EXPECT_NE(tmux_->Screen().find("<    OK    >"), std::string::npos);
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitForGone("<    OK    >")) << tmux_->Screen();
  std::string screen = tmux_->Screen();
  // A frame character on the same line shows the message stands inside the dialog rather than in a
  // message box.
  EXPECT_NE(LineWith(screen, "2 Dateien erfolgreich").find("│"), std::string::npos) << "in the dialog's status line";
  EXPECT_NE(screen.find("< Schließen  >"), std::string::npos) << "Close became the default button";
  EXPECT_EQ(Slurp(typed / "hallo.txt"), "Hallo\n");
  EXPECT_EQ(Slurp(typed / "docs" / "lies.txt"), "Lies mich.\n");
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
  EXPECT_EQ(tmux_->Screen().find("{\"event\""), std::string::npos) << "no transcript without KORVEX_TRANSCRIPT";
}

TEST_F(TerminalScreen, TranscriptIsWrittenWhereKorvexTranscriptNamesIt) {
  Make({{"hallo.txt", "Hallo\n"}});
  // KORVEX_TRANSCRIPT names the log file. The events are written to it as one JSON object per
  // line.
  Start(100, 30, std::string(kUtf8Terminal) + " KORVEX_TRANSCRIPT=" + (folder_ / "log.jsonl").string());
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("<    OK    >"));
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitForGone("<    OK    >"));
  tmux_->Keys("Escape");
  ASSERT_TRUE(Ended());
  std::string log = Slurp(folder_ / "log.jsonl");
  EXPECT_NE(log.find(R"({"event":"dialog_open","title":"Korvex Self-Extractor - setup.exe"})"), std::string::npos);
  // The message box is logged with its text and the button that answered it.
  EXPECT_NE(log.find(R"("text":"1 Dateien erfolgreich mit Unzip entpackt","answer":"IDOK"})"), std::string::npos);
  EXPECT_NE(log.find(R"({"event":"exit","code":0})"), std::string::npos) << log;
}

TEST_F(TerminalScreen, OverwriteQuestionOverTheMeterAndItsAnswers) {
  // The first entry is large, so the meter shows at once; it stands nearly
  // full behind the question about the second.
  Make({{"gross.bin", RandomBytes(1 << 20)}, {"hallo.txt", "neu\n"}});
  fs::create_directories(target_);
  // An existing hallo.txt with different content is what brings up the overwrite question.
  std::ofstream(target_ / "hallo.txt") << "alt\n";
  Start();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("bereits vorhanden.")) << tmux_->Screen();
  std::string screen = tmux_->Screen();
  EXPECT_NE(screen.find("Überschreiben ?"), std::string::npos);
  // Angle brackets mark the default button, square brackets the others.
  EXPECT_NE(screen.find("<    Ja    >  [   Nein   ]  [Abbrechen ]"), std::string::npos) << screen;
  std::string meter = LineWith(tmux_->ScreenWithStyles(), "Dekomprimiere");
  EXPECT_NE(meter.find("\x1b[44m"), std::string::npos) << "the filled part in the highlight colour: " << meter;
  // Right arrow to "Nein", Enter: the old file stays.
  tmux_->Keys("Right Enter");
  ASSERT_TRUE(tmux_->WaitFor("1 Dateien erfolgreich mit Unzip entpackt")) << tmux_->Screen();
  EXPECT_EQ(Slurp(target_ / "hallo.txt"), "alt\n");
  // Again with Alt+U, and the letter J answers "Ja".
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitForGone("<    OK    >"));
  // Both files are there now: the letter J answers the first question, Enter
  // (on "Ja", the default) the second.
  tmux_->Keys("M-u");
  // The question quotes the path with a backslash, so the file's name identifies which question is
  // showing.
  ASSERT_TRUE(tmux_->WaitFor("\\gross.bin")) << tmux_->Screen();
  tmux_->Keys("j");
  ASSERT_TRUE(tmux_->WaitFor("\\hallo.txt")) << tmux_->Screen();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("2 Dateien erfolgreich mit Unzip entpackt")) << tmux_->Screen();
  EXPECT_EQ(Slurp(target_ / "hallo.txt"), "neu\n");
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitForGone("<    OK    >"));
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, PasswordIsMaskedAndAWrongOneEndsTheRun) {
  fs::create_directories(folder_ / "src");
  std::ofstream(folder_ / "src" / "geheim.txt") << "streng geheim\n";
  // zip -P writes the entry with the traditional cipher, whose header the password check reads.
  ASSERT_EQ(std::system(("cd '" + (folder_ / "src").string() + "' && zip -q -P sesam ../enc.zip geheim.txt").c_str()), 0);
  // The builder, whose path the build supplies in KX_KXMAKE_PATH, turns the encrypted archive into
  // setup.exe with ziel as its folder.
  std::string make = std::string(KX_KXMAKE_PATH) + " --folder '" + DosPath(target_) + "' -o '" +
                     (folder_ / "setup.exe").string() + "' '" + (folder_ / "enc.zip").string() + "' >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // A password whose one-byte header check fails for this archive, so "Falsches Kennwort" comes on
  // every run.
  std::string wrong = sfxtest::WrongPasswordFor(Slurp(folder_ / "enc.zip"), "falsch");
  Start();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("Korvex Self-Extractor - Kennwort")) << tmux_->Screen();
  EXPECT_NE(tmux_->Screen().find("Bitte geben Sie das Kennwort ein:"), std::string::npos)
      << "the prompt's last line runs on below its rectangle\n" << tmux_->Screen();
  tmux_->Text(wrong);
  // One asterisk per typed character, followed by the rest of the field.
  ASSERT_TRUE(tmux_->WaitFor("[" + std::string(wrong.size(), '*') + " ")) << tmux_->Screen();
  EXPECT_EQ(tmux_->Screen().find(wrong), std::string::npos) << "never in clear";
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("Falsches Kennwort angegeben")) << tmux_->Screen();
  EXPECT_NE(tmux_->Screen().find("(X)"), std::string::npos);
  tmux_->Keys("Enter");
  EXPECT_TRUE(Ended()) << "the run is aborted and the dialog closes";
  // A refused password extracts nothing.
  EXPECT_FALSE(fs::exists(target_ / "geheim.txt"));
}

TEST_F(TerminalScreen, KeyDuringTheRunAsksToCancelAndReachesNoControl) {
  // Eight MiB keep the run going long enough for the key sent after Enter to arrive while it runs.
  Make({{"gross.bin", RandomBytes(8 << 20)}});
  Start();
  // Enter starts the run; "x" arrives while it runs.
  tmux_->Keys("Enter x");
  ASSERT_TRUE(tmux_->WaitFor(kCancelQuestion)) << tmux_->Screen();
  EXPECT_NE(tmux_->Screen().find("[    Ja    ]  <   Nein   >"), std::string::npos) << "No is the default";
  // Enter answers the default, "Nein", and the run goes on to its end.
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("1 Dateien erfolgreich mit Unzip entpackt")) << tmux_->Screen();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitForGone("<    OK    >"));
  // The x never reached the folder field: the path is still followed by a space.
  EXPECT_NE(tmux_->Screen().find("[" + DosPath(target_) + " "), std::string::npos) << "no x in the folder field";
  EXPECT_EQ(fs::file_size(target_ / "gross.bin"), 8u << 20);
  // Ctrl+C while it runs (into a new folder) asks the same question; Yes cancels and closes.
  tmux_->Keys("M-v End");
  tmux_->Text("2");
  tmux_->Keys("M-u C-c");
  ASSERT_TRUE(tmux_->WaitFor(kCancelQuestion)) << tmux_->Screen();
  // j answers "Ja": the run is cancelled and the program exits with status 0.
  tmux_->Keys("j");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, ResizeRedrawsTheDialogCentred) {
  Make({{"hallo.txt", "Hallo\n"}});
  Start(100, 30);
  // The window is 69 columns wide with its frame.
  EXPECT_NE(tmux_->Screen().find("\n" + std::string((100 - 69) / 2, ' ') + "│ " + kIntro), std::string::npos);
  tmux_->Resize(140, 40);
  // After the resize the margin is (140 - 69) / 2 = 35 spaces.
  EXPECT_TRUE(tmux_->WaitFor("\n" + std::string((140 - 69) / 2, ' ') + "│ " + kIntro)) << tmux_->Screen();
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, TooSmallTerminalShowsWhatFitsSaysSoAndKeepsWorking) {
  Make({{"hallo.txt", "Hallo\n"}});
  Start(50, 12);
  std::string screen = tmux_->Screen();
  // The note gives the size the dialog needs, 69 columns by 17 rows.
  EXPECT_NE(screen.find("Terminal zu klein: 69x17"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Klicken Sie auf \"Unzip\""), std::string::npos) << "the top left part";
  tmux_->Keys("Enter");
  // Only the start of the message is searched for, since the 50-column terminal clips its end.
  ASSERT_TRUE(tmux_->WaitFor("1 Dateien erfolg")) << tmux_->Screen();
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitForGone("<    OK")) << tmux_->Screen();
  EXPECT_EQ(Slurp(target_ / "hallo.txt"), "Hallo\n");
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, CtrlCAndSignalsGiveTheTerminalBack) {
  Make({{"hallo.txt", "Hallo\n"}});
  // stty -a lists a disabled mode with a leading "-", and grep -x only matches whole words. So
  // this prints exactly the enabled modes among isig, icanon and echo, each followed by a comma.
  const char* modes = "stty -a | tr ' ' '\\n' | grep -x -e isig -e icanon -e echo | tr '\\n' ,; echo";
  // Ctrl+C is the system menu's Close: the dialog ends, the program with it.
  Start();
  tmux_->Keys("C-c");
  ASSERT_TRUE(Ended());
  tmux_->Line(modes);
  EXPECT_TRUE(tmux_->WaitFor("isig,icanon,echo,")) << tmux_->Screen();
  // A signal from outside ends the program and gives the terminal back too.
  tmux_->Line("clear; ./setup.exe; echo EXIT=$?");
  ASSERT_TRUE(tmux_->WaitFor("Korvex Self-Extractor - setup.exe"));
  // The program runs as a child of the pane's shell. That child is the pid the signal goes to.
  auto child = tmux_->ForegroundChild();
  ASSERT_TRUE(child.has_value());
  kill(*child, SIGTERM);
  // bash reports death by SIGTERM as 128 + 15 = 143.
  ASSERT_TRUE(Ended(128 + SIGTERM)) << tmux_->Screen();
  tmux_->Line(modes);
  EXPECT_TRUE(tmux_->WaitFor("isig,icanon,echo,")) << tmux_->Screen();
}

TEST_F(TerminalScreen, MonochromeTerminalMarksCaptionAndFocusInverse) {
  Make({{"hallo.txt", "Hallo\n"}});
  // vt100 has no colours, so marks can only come from inverse video, SGR 7.
  Start(100, 30, "LC_ALL=C.UTF-8 TERM=vt100");
  tmux_->Keys("Tab");  // to the check box
  std::string styled;
  auto marked = [&](const std::string& text) {
    std::string line = LineWith(styled, text);
    return line.find("\x1b[7m") != std::string::npos;
  };
  // Keys returns once tmux has the keys, not once the program has redrawn, so the capture is
  // repeated up to 100 times until the mark shows.
  for (int i = 0; i < 100 && !marked("Dateien ohne"); ++i) styled = tmux_->ScreenWithStyles();
  EXPECT_TRUE(marked("Dateien ohne")) << styled;
  EXPECT_TRUE(marked("Korvex Self-Extractor - setup.exe")) << styled;
  // Matches SGR 30 to 37 and 40 to 47, the foreground and background colours.
  EXPECT_FALSE(std::regex_search(styled, std::regex("\x1b\\[[34][0-7]m"))) << "no colours";
  tmux_->Keys("Space");  // ticks the check box
  ASSERT_TRUE(tmux_->WaitFor("[x] Dateien ohne Nachfrage")) << tmux_->Screen();
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, EightColourAsciiTerminalShowsTheBestItCan) {
  Make({{"hallo.txt", "Hallo\n"}});
  Start(100, 30, "LC_ALL=C TERM=screen");  // 8 colours, no UTF-8
  std::string styled = tmux_->ScreenWithStyles();
  EXPECT_NE(LineWith(styled, "Korvex Self-Extractor - setup.exe").find("\x1b[44m"), std::string::npos)
      << "the active caption in blue";
  EXPECT_NE(LineWith(styled, "Tab Weiter").find("\x1b[47m"), std::string::npos) << "the bar in the button face";
  std::string screen = tmux_->Screen();
  // Without UTF-8, Ü comes out as U.
  EXPECT_NE(screen.find("Dateien ohne Nachfrage Uberschreiben"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Schliesen"), std::string::npos) << screen;
  // Every byte on the screen is below 0x80.
  for (unsigned char c : screen) EXPECT_LT(c, 0x80) << "only what an ASCII terminal shows";
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, MouseClicksReachButtonsCheckBoxesAndTheSystemMenu) {
  Make({{"hallo.txt", "Hallo\n"}});
  Start();
  auto click = [&](const std::string& text, int offset = 0) {
    // Clicks at the column of the text's first character plus offset, in the row of the first line
    // holding it.
    std::string screen = tmux_->Screen();
    int row = LineNumberOf(screen, text);
    std::string line = LineWith(screen, text);
    ASSERT_GE(row, 0) << text << "\n" << screen;
    tmux_->Click(ColumnOf(line, line.find(text)) + offset, row);
  };
  click("Dateien ohne Nachfrage");
  ASSERT_TRUE(tmux_->WaitFor("[x] Dateien ohne Nachfrage")) << tmux_->Screen();
  click("Info ");
  ASSERT_TRUE(tmux_->WaitFor("Besuchen Sie uns im Internet")) << tmux_->Screen();
  click("OK", 0);
  ASSERT_TRUE(tmux_->WaitForGone("Besuchen Sie uns im Internet")) << tmux_->Screen();
  // Offset 1 puts the click on the box inside the brackets, not on "[".
  click("[■]", 1);  // the system menu box: Close
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, F8InsertsTheNextDiskOfASpannedSet) {
  fs::create_directories(folder_ / "src");
  // Two random files, stored (-0), add up to about 70000 bytes, so the builder's 30K pieces fill
  // three disks.
  std::ofstream(folder_ / "src" / "eins.bin", std::ios::binary) << RandomBytes(40000);
  std::ofstream(folder_ / "src" / "zwei.bin", std::ios::binary) << RandomBytes(30000);
  ASSERT_EQ(std::system(("cd '" + (folder_ / "src").string() + "' && zip -q -0 ../set.zip eins.bin zwei.bin").c_str()),
            0);
  std::string make = std::string(KX_KXMAKE_PATH) + " --folder '" + DosPath(target_) + "' --span 30K --disks '" +
                     (folder_ / "set").string() + "' -o '" + (folder_ / "SETUP.EXE").string() + "' '" +
                     (folder_ / "set.zip").string() + "' >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_TRUE(fs::exists(folder_ / "set" / "disk3"));
  // The machine file describes a removable drive A whose disks come from the set folder with disk
  // 1 inserted, and a drive C at the root.
  std::ofstream(folder_ / "machine.ini") << "[drive A]\ntype = removable\nset = " << (folder_ / "set").string()
                                         << "\ndisk = 1\n[drive C]\npath = /\n";
  tmux_ = std::make_unique<TmuxSession>(100, 30, folder_,
                                        std::string(kUtf8Terminal) + " KORVEX_MACHINE=" + (folder_ / "machine.ini").string());
  // The program starts from disk 1 and must ask for the others.
  tmux_->Line("set/disk1/SETUP.EXE; echo EXIT=$?");
  ASSERT_TRUE(tmux_->WaitFor("Korvex Self-Extractor - SETUP.EXE")) << tmux_->Screen();
  EXPECT_NE(tmux_->Screen().find("F8 nächste Diskette (A: 1)"), std::string::npos) << "the key is on the screen";
  tmux_->Keys("Enter");
  // For each further disk: wait for the prompt, press F8 to insert the next disk, see its number
  // in the bar, and confirm with Enter.
  for (int disk : {2, 3}) {
    std::string prompt = "Bitte legen Sie Diskette " + std::to_string(disk) + " in das Laufwerk A: ein.";
    ASSERT_TRUE(tmux_->WaitFor(prompt)) << tmux_->Screen();
    tmux_->Keys("F8");
    ASSERT_TRUE(tmux_->WaitFor("(A: " + std::to_string(disk) + ")")) << tmux_->Screen();
    tmux_->Keys("Enter");
  }
  ASSERT_TRUE(tmux_->WaitFor("2 Dateien erfolgreich mit Unzip entpackt")) << tmux_->Screen();
  // zwei.bin comes last in the archive, so its bytes reach past disk 1 and depend on the disk
  // changes.
  EXPECT_EQ(Slurp(target_ / "zwei.bin"), Slurp(folder_ / "src" / "zwei.bin"));
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitForGone("<    OK    >"));
  tmux_->Keys("Escape");
  EXPECT_TRUE(Ended());
}

TEST_F(TerminalScreen, KorvexScreenForcesTheHeadlessScreenInATerminal) {
  Make({{"hallo.txt", "Hallo\n"}});
  tmux_ = std::make_unique<TmuxSession>(100, 30, folder_, std::string(kUtf8Terminal) + " KORVEX_SCREEN=headless");
  tmux_->Line("./setup.exe; echo EXIT=$?");
  // With the headless screen and no script, the first wait for input ends the program with status
  // 3.
  ASSERT_TRUE(Ended(3)) << "no script: the first wait for input ends it";
  // The headless screen writes its events to the terminal, where the dialog's opening shows as a
  // JSON line.
  EXPECT_NE(tmux_->Screen().find(R"({"event":"dialog_open","title":"Korvex Self-Extractor - setup.exe"})"),
            std::string::npos)
      << tmux_->Screen();
}

TEST_F(TerminalScreen, OnADesktopWithoutTheWindowLibraryTheTerminalTakesOver) {
  Make({{"hallo.txt", "Hallo\n"}});
  // The display is there, the window library is not (the loader finds a
  // broken file by its name first).
  fs::create_directories(folder_ / "lib");
  // A file under the library's exact name that is not a library. Since LD_LIBRARY_PATH lists this
  // folder, the loader finds it first and loading fails.
  std::ofstream(folder_ / "lib" / "libSDL2-2.0.so.0") << "no library\n";
  // DISPLAY is set, so the program first tries the window screen and only then falls back to the
  // terminal.
  Start(100, 30, std::string(kUtf8Terminal) + " DISPLAY=:1 LD_LIBRARY_PATH=" + (folder_ / "lib").string());
  EXPECT_NE(tmux_->Screen().find(kIntro), std::string::npos) << tmux_->Screen();
  tmux_->Keys("Escape");
  ASSERT_TRUE(Ended());
  EXPECT_NE(tmux_->Screen().find("korvex: no window screen ("), std::string::npos)
      << "the note stays on the terminal once it is given back: " << tmux_->Screen();
}

}  // namespace
