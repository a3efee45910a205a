// The main dialog of a finished file, run as its own process on the headless
// screen: what it shows, its folder, its buttons and the archiver start.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/host_files.h"
#include "support/program_run.h"
#include "support/sfx_file.h"

namespace {

using namespace sfxtest;
namespace fs = std::filesystem;

// The expected product caption. The window title joins it with " - " and the file name, and the
// help box uses it on its own as its caption.
const char kTitle[] = "Korvex Self-Extractor";

// Fills only the first %s by splitting the format around it. For example, Format("A %s B", "x")
// gives "A x B". The format must contain %s.
std::string Format(const std::string& format, const std::string& value) {
  size_t at = format.find("%s");
  return format.substr(0, at) + value + format.substr(at + 2);
}

// The DOS form of a host path on the default machine (drive C: is the host's root).
using sfxtest::DosPath;
// Each test gets a folder of its own. SetUp builds one machine profile for all runs, and a test
// adds settings by appending sections through machineExtra rather than by replacing that profile.
class MainDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = FolderOfThisTest();
    // The win folder must exist on the host before any run, because the profile names it as the
    // windows folder.
    fs::create_directories(folder_ / "win");
    // The temporary folder, the default target, is the test's own.
    machine_ = "[machine]\nwindows_folder = " + DosPath(folder_ / "win") + "\n[environment]\nTMP = " +
               DosPath(folder_) + "\\\n";
  }
  // Writes the self-extracting file fresh under fileName in the test folder. The name the program
  // shows in its title, intro and help is therefore whatever the test passes.
  ProgramRun Run(const SfxFileLayout& layout, const std::string& script, const std::string& fileName = "archiv.exe",
                 std::vector<std::string> arguments = {}, const std::string& machineExtra = "") {
    fs::path file = folder_ / fileName;
    WriteSfxFile(file, layout);
    // The options are, in order: the command-line arguments, the input script, the base profile
    // followed by machineExtra, and the working folder.
    return RunProgram(file, {arguments, script, machine_ + machineExtra, folder_});
  }
  // The dialog as the first snapshot shows it.
  Event Shown(const SfxFileLayout& layout, const std::string& fileName = "archiv.exe", const std::string& machineExtra = "") {
    // The snapshot comes before any user step, so it records the dialog just as it initialised.
    // The cancel then ends the run.
    ProgramRun run = Run(layout, "snapshot\nclick IDCANCEL\n", fileName, {}, machineExtra);
    EXPECT_EQ(run.exitCode, 0);
    auto snapshots = run.Of("snapshot");
    // Returns an empty Event when no snapshot was taken. A run without a snapshot then fails the
    // field checks instead of indexing an empty list.
    return snapshots.empty() ? Event{} : snapshots[0];
  }
  fs::path folder_;
  std::string machine_;
};

TEST_F(MainDialog, ShowsTheArchiveInTitleAndIntro) {
  // 20 letters plus ".exe" make 24 characters, and that name still appears in the intro. The next
  // test shows that one character more does not.
  const std::string name24 = "abcdefghijklmnopqrst.exe";
  Event shown = Shown({}, name24);
  EXPECT_EQ(shown["title"], std::string(kTitle) + " - " + name24);
  EXPECT_EQ(ControlField(shown, 101, "text"), Format(MessageText(MSG_INTRO), name24));
}

// 21 letters plus ".exe" make 25 characters. The intro then uses the generic self-extracting-file
// text instead, while the title keeps the full name.
TEST_F(MainDialog, LongNameIsReplacedInTheIntroButNotInTheTitle) {
  const std::string name25 = "abcdefghijklmnopqrstu.exe";
  Event shown = Shown({}, name25);
  EXPECT_EQ(shown["title"], std::string(kTitle) + " - " + name25);
  EXPECT_EQ(ControlField(shown, 101, "text"), Format(MessageText(MSG_INTRO), MessageText(MSG_SELF_EXTRACTING_FILE)));
}

TEST_F(MainDialog, ControlsAsTheDialogInitialises) {
  SfxFileLayout layout;
  // Setting the flag lets the last check compare control 102 against a layout without it: checked
  // with the flag, unchecked without.
  layout.flags = 0x02;  // overwrite without asking
  Event shown = Shown(layout);
  EXPECT_EQ(ControlField(shown, 115, "id"), "") << "Durchsuchen is destroyed";
  EXPECT_EQ(ControlField(shown, 102, "checked"), "true");
  EXPECT_EQ(ControlField(shown, 111, "visible"), "false");
  EXPECT_EQ(ControlField(shown, 201, "visible"), "false");
  EXPECT_EQ(ControlField(shown, 109, "text"), "");
  EXPECT_EQ(ControlField(shown, 1, "enabled"), "true");

  EXPECT_EQ(ControlField(Shown({}), 102, "checked"), "false");
}

struct TitleCase {
  const char* name;
  uint8_t flags;
  uint16_t flags3;
  const char* customTitle;
  const char* title;  // empty: the product title and the name
};
// Makes gtest print just the case name for a failing parameter instead of the raw bytes of the
// struct.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

// Inherits MainDialog, so every title case gets the same per-test folder and machine profile.
class WindowTitle : public MainDialog, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitle, FollowsTheConfiguration) {
  const TitleCase& c = GetParam();
  SfxFileLayout layout;
  layout.flags = c.flags;
  layout.flags3 = c.flags3;
  layout.tail[3] = c.customTitle;
  // An empty expected title means the default caption, which is kTitle, " - " and archiv.exe,
  // because Shown writes the file under that name.
  std::string expected = *c.title ? c.title : std::string(kTitle) + " - archiv.exe";
  EXPECT_EQ(Shown(layout)["title"], expected);
}

// Read together, the four rows say this. The custom text becomes the caption only when flags has
// 0x10, flags3 has 0x04 and the text is not empty. With flags 0x00 or an empty text the caption is
// "Setup". With flags3 0x00 the default caption returns even though flags has 0x10.
INSTANTIATE_TEST_SUITE_P(Titles, WindowTitle,
                         ::testing::Values(TitleCase{"Custom", 0x10, 0x04, "Mein Setup", "Mein Setup"},
                                           TitleCase{"CustomNotTaken", 0x00, 0x04, "Mein Setup", "Setup"},
                                           TitleCase{"CustomEmpty", 0x10, 0x04, "", "Setup"},
                                           TitleCase{"NotAsked", 0x10, 0x00, "Mein Setup", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tail stores the folder in the OEM code page, but the field must show converted text. A
// folder copied byte for byte would fail this comparison.
TEST_F(MainDialog, FolderFromTheTailIsShownInAnsi) {
  SfxFileLayout layout;
  layout.tail[0] = "C:\\Zielordner \x84\x94";  // OEM: ä ö
  EXPECT_EQ(ControlField(Shown(layout), 106, "text"), "C:\\Zielordner äö");
}

// A tail folder of "." becomes the working folder in its long form. This name has blanks and is
// longer than eight characters, so a short form would not equal DosPath(current).
TEST_F(MainDialog, DotFolderIsTheCurrentFolderInLongForm) {
  fs::path current = folder_ / "Ein langer Ordnername";
  fs::create_directories(current);
  SfxFileLayout layout;
  layout.tail[0] = ".";
  fs::path file = folder_ / "archiv.exe";
  WriteSfxFile(file, layout);
  // Called directly instead of through Run, because the working folder must be the subfolder while
  // the file stays in folder_.
  ProgramRun run = RunProgram(file, {{}, "snapshot\nclick IDCANCEL\n", machine_, current});
  ASSERT_FALSE(run.Of("snapshot").empty());
  EXPECT_EQ(ControlField(run.Of("snapshot")[0], 106, "text"), DosPath(current));
}

TEST_F(MainDialog, RelativeFolderIsNotTheCurrentFolder) {
  SfxFileLayout layout;
  // Only a bare "." is expanded. ".\\" is shown just as it is stored.
  layout.tail[0] = ".\\";
  EXPECT_EQ(ControlField(Shown(layout), 106, "text"), ".\\");
}

// With an empty layout there is no tail folder, so the offered folder comes from TMP in the
// fixture's profile.
TEST_F(MainDialog, WithoutAFolderTheTemporaryFolderIsOffered) {
  // TMP names the test's folder with a trailing backslash.
  EXPECT_EQ(ControlField(Shown({}), 106, "text"), DosPath(folder_));
}

TEST_F(MainDialog, EmptyFolderFieldRefusesTheRun) {
  // The first two steps empty field 106 before OK is clicked. The answer closes the error box, and
  // the snapshot after it shows the dialog still running.
  ProgramRun run = Run({}, "type 106\nkey backspace\nclick IDOK\nanswer IDOK\nsnapshot\nclick IDCANCEL\n");
  auto boxes = run.Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], MessageText(MSG_NO_FOLDER));
  EXPECT_EQ(boxes[0]["type"], "16");
  EXPECT_EQ(boxes[0]["owner"], "dialog");
  ASSERT_EQ(run.Of("snapshot").size(), 1u);
  // The refused run leaves OK (control 1) enabled.
  EXPECT_EQ(ControlField(run.Of("snapshot")[0], 1, "enabled"), "true");
  EXPECT_EQ(run.exitCode, 0);
}

TEST_F(MainDialog, HelpNamesTheArchive) {
  // Clicking 104 raises a single box. The answer closes it and the cancel ends the dialog.
  auto boxes = Run({}, "click 104\nanswer IDOK\nclick IDCANCEL\n").Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], Format(MessageText(MSG_HELP), "archiv.exe"));
  EXPECT_EQ(boxes[0]["type"], "0");
  EXPECT_EQ(boxes[0]["owner"], "dialog");
  EXPECT_EQ(boxes[0]["caption"], kTitle);
}

TEST_F(MainDialog, HelpWithAVeryLongNameIsCutToItsBuffer) {
  // 196 'n' plus ".exe" give a 200-character name, long enough for the formatted help text to
  // overflow the program's buffer.
  std::string name(196, 'n');
  name += ".exe";
  // A short folder, so that the whole path stays within what DOS takes.
  fs::path file = FreshFolder("h") / name;
  WriteSfxFile(file, {});
  // Called directly because the file lies outside folder_. The working folder stays folder_.
  auto boxes = RunProgram(file, {{}, "click 104\nanswer IDOK\nclick IDCANCEL\n", machine_, folder_}).Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  std::string full = Format(MessageText(MSG_HELP), name);
  // 499 bytes of the ANSI text; the message's umlauts take two bytes each in UTF-8 here.
  EXPECT_LT(boxes[0]["text"].size(), full.size());
  // rfind from position 0 matches only at the start, so this checks that the shown text is a
  // prefix of the full text.
  EXPECT_EQ(full.rfind(boxes[0]["text"], 0), 0u) << "the help text is the start of the full text";
}

TEST_F(MainDialog, InfoShowsTheAboutText) {
  auto boxes = Run({}, "click 112\nanswer IDOK\nclick IDCANCEL\n").Of("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], MessageText(MSG_ABOUT));
  EXPECT_EQ(boxes[0]["owner"], "dialog");
}

// --- "&Korvex starten".

class ArchiverStart : public MainDialog {
 protected:
  // A host program the association can name; it ends at once.
  std::string MakeArchiver() {
    // Writes a shell script named zipper.exe under tools and returns its DOS path, so an
    // association value can name it.
    fs::create_directories(folder_ / "tools");
    fs::path program = folder_ / "tools" / "zipper.exe";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    // fs::permissions replaces the mode by default, leaving read, write and execute for the owner
    // only, which the host needs to run the script.
    fs::permissions(program, fs::perms::owner_all);
    return DosPath(program);
  }
  // For example, Association("C:\\A.EXE") yields the line "[win.ini:Erweiterungen]" followed by
  // "zip = C:\\A.EXE".
  static std::string Association(const std::string& value) { return "[win.ini:Erweiterungen]\nzip = " + value + "\n"; }
};

TEST_F(ArchiverStart, StartsTheAssociatedProgramOnTheShortPathAndCloses) {
  std::string program = MakeArchiver();
  // The file name has blanks, so the path handed to the archiver must take its short form. The
  // "^.zip" part of the value does not show up in the checked command line, which ends in ".EXE".
  ProgramRun run = Run({}, "click 113\n", "ein langer Name.exe", {}, Association(program + " ^.zip"));
  auto starts = run.Of("exec");
  ASSERT_EQ(starts.size(), 1u);
  std::string line = starts[0]["command_line"];
  // The command line must begin with the program and exactly one blank.
  ASSERT_EQ(line.rfind(program + " ", 0), 0u) << line;
  // Adding 1 to program.size() skips the program and its blank. Everything after that is the
  // handed-over file.
  std::string file = line.substr(program.size() + 1);
  EXPECT_EQ(file.find(' '), std::string::npos) << "the short form has no blanks: " << file;
  // The checked suffix is uppercase ".EXE", although the test wrote the name in lowercase.
  EXPECT_EQ(file.substr(file.size() - 4), ".EXE");
  EXPECT_TRUE(run.Of("box").empty());
  // One dialog_end event and no box: the dialog closes as soon as the archiver has been started.
  EXPECT_EQ(run.Of("dialog_end").size(), 1u);
  EXPECT_EQ(run.exitCode, 0);
}

// Here the blanks and umlauts are in the folder, not in the file name, and the handed path must
// still contain no blank.
TEST_F(ArchiverStart, ProgramInAFolderWithUmlautsIsHandedOverShort) {
  std::string program = MakeArchiver();
  fs::create_directories(folder_ / "Daten für Sie");
  fs::path file = folder_ / "Daten für Sie" / "archiv.exe";
  WriteSfxFile(file, {});
  // The file is outside folder_, so RunProgram is called directly, with the association appended
  // to the base profile.
  auto starts = RunProgram(file, {{}, "click 113\n", machine_ + Association(program), folder_}).Of("exec");
  ASSERT_EQ(starts.size(), 1u);
  std::string handed = starts[0]["command_line"].substr(program.size() + 1);
  EXPECT_EQ(handed.find(' '), std::string::npos) << handed;
}

// A value without a blank is taken whole as the program, which is still followed by a blank and
// the file.
TEST_F(ArchiverStart, ValueWithoutBlankIsTheProgram) {
  std::string program = MakeArchiver();
  auto starts = Run({}, "click 113\n", "archiv.exe", {}, Association(program)).Of("exec");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["command_line"].rfind(program + " ", 0), 0u);
}

TEST_F(ArchiverStart, SpannedZipPartsAreOpenedInsteadOfTheProgram) {
  std::string program = MakeArchiver();
  SfxFileLayout layout;
  layout.flags2 = 0x10;  // spanning, parts named .ZIP
  // The drive has no disk-set label: the start-up asks twice for disk 1 and is told to go on.
  auto starts = Run(layout, "answer IDIGNORE\nanswer IDIGNORE\nclick 113\n", "archiv.exe", {}, Association(program))
                    .Of("exec");
  // With flags2 0x10 the one start's command line ends in ".zip", not in the file's own ".EXE"
  // name.
  ASSERT_EQ(starts.size(), 1u);
  std::string line = starts[0]["command_line"];
  EXPECT_EQ(line.substr(line.size() - 4), ".zip") << line;
}

TEST_F(ArchiverStart, WithoutAnAssociationOrWithShiftHeldTheArchiverIsNotFound) {
  std::string program = MakeArchiver();
  for (const auto& [script, machine] :
       {std::pair{std::string("click 113\nanswer IDOK\nclick IDCANCEL\n"), std::string()},
        std::pair{std::string("shift down\nclick 113\nanswer IDOK\nshift up\nclick IDCANCEL\n"), Association(program)},
        std::pair{std::string("click 113\nanswer IDOK\nclick IDCANCEL\n"), Association("C:\\TOOLS\\korvex /x")}}) {
    ProgramRun run = Run({}, script, "archiv.exe", {}, machine);
    auto boxes = run.Of("box");
    // Streams the script and the profile into the message so that a failure shows which scenario
    // it was.
    ASSERT_EQ(boxes.size(), 1u) << script << machine;
    EXPECT_EQ(boxes[0]["text"], MessageText(MSG_ARCHIVER_NOT_FOUND));
    EXPECT_EQ(boxes[0]["type"], "0");
    EXPECT_EQ(boxes[0]["owner"], "dialog");
    EXPECT_TRUE(run.Of("exec").empty());
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST_F(ArchiverStart, ProgramThatCannotStartOrDoesNotFitLeavesTheDialogOpenSilently) {
  // "C:\\" is 3 characters, 240 'A' follow, and "\\ZIPPER.EXE" adds 11, for 254 in all. A missing
  // program and this oversized path both end with no box, no exec and a snapshot still taken.
  const std::string tooLong = "C:\\" + std::string(240, 'A') + "\\ZIPPER.EXE";
  for (const std::string& value : {std::string("C:\\NIRGENDS\\ZIPPER.EXE"), tooLong}) {
    ProgramRun run = Run({}, "click 113\nsnapshot\nclick IDCANCEL\n", "archiv.exe", {}, Association(value));
    EXPECT_TRUE(run.Of("box").empty()) << value;
    EXPECT_TRUE(run.Of("exec").empty());
    EXPECT_EQ(run.Of("snapshot").size(), 1u) << "the dialog stayed open";
    EXPECT_EQ(run.exitCode, 0);
  }
}

}  // namespace
