// Script steps that act on the machine rather than on a window, window
// geometry as the program sees it, and programs started with WinExec.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kernel/task_control.h"
#include "machine/machine.h"
#include "screen/screen.h"
#include "screen/script.h"
#include "template_builder.h"
#include "win16.h"

namespace {

namespace fs = std::filesystem;

// Written by ProbeProc when OK is pressed and read by the tests after the dialog closes.
int shiftSeen;
int diskSeen;

BOOL ProbeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && wParam == IDOK) {
    // GetKeyState sets the high bit for a held key, so a negative value means Shift is down.
    shiftSeen = GetKeyState(VK_SHIFT) < 0;
    diskSeen = machine::InsertedDisk();
    EndDialog(dialog, 1);
  }
  return FALSE;
}

// Runs a one-button probe dialog on the script; 'click 1' presses OK, which records Shift and the
// disk and ends the dialog with 1.
int RunProbe(const std::string& script) {
  screen::UseScript(script);
  TemplateBuilder t(kDialogStyle, 0, 0, 100, 40, "Probe");
  t.Item(10, 10, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "OK");
  HGLOBAL block = t.Global();
  int result = DialogBoxIndirect(nullptr, block, nullptr, ProbeProc);
  GlobalFree(block);
  return result;
}

TEST(Steps, ShiftIsHeldUntilReleased) {
  EXPECT_EQ(RunProbe("shift down\nclick 1"), 1);
  EXPECT_EQ(shiftSeen, 1);
  EXPECT_EQ(RunProbe("shift down\nshift up\nclick 1"), 1);
  EXPECT_EQ(shiftSeen, 0);
}

TEST(Steps, DiskStepInsertsADiskOfDriveA) {
  machine::Load("");
  // Disk 1 is inserted first, so seeing 3 can only come from the script's disk step.
  machine::InsertDisk(1);
  EXPECT_EQ(RunProbe("disk 3\nclick 1"), 1);
  EXPECT_EQ(diskSeen, 3);
}

TEST(Steps, BadLinesAreRefusedWithTheirLineNumber) {
  const char* bad[] = {"answer maybe", "click", "click x", "check 102 half", "key F13", "wait soon",
                       "poll answer IDOK", "poll poll click 1", "pass", "poll pass 0", "shift left", "snapshot now"};
  for (const char* line : bad) {
    try {
      screen::ParseScript(std::string("# comment\n\n") + line);
      ADD_FAILURE() << line;
    } catch (const screen::ScriptError& error) {
      EXPECT_EQ(error.line, 3) << line;
    }
  }
  // Lines of nothing but white space of any kind are blank lines.
  for (const char* blank : {"\r", "\v", "\f", " \t\v\f\r"})
    EXPECT_TRUE(screen::ParseScript(std::string(blank) + "\n" + blank).empty()) << int(blank[0]);
  // Vertical tab and form feed separate words just as spaces do.
  auto spaced = screen::ParseScript("poll\vclick\f1");
  ASSERT_EQ(spaced.size(), 1u);
  EXPECT_TRUE(spaced[0].atPoll && spaced[0].kind == screen::StepKind::Click && spaced[0].number == 1);
  // After the control number only one separating blank is dropped, so the text keeps its other
  // blanks, and the CR ending the line is not part of it. 'wait' takes an ms suffix, and key names
  // are read without regard to case.
  auto steps = screen::ParseScript("  type 106  zwei  Blanks \r\nwait 500ms\npoll key alt+n\n");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].text, " zwei  Blanks ");
  EXPECT_EQ(steps[1].number, 500);
  EXPECT_TRUE(steps[2].atPoll && steps[2].key.alt && steps[2].key.virtualKey == 'N');
}

TEST(Geometry, DialogIsCentredWithTheScreenSizeOfTheMachine) {
  machine::Load("[machine]\nscreen = 800x600\n");
  screen::UseScript("click 1");
  TemplateBuilder t(kDialogStyle, 43, 29, 270, 114, "");
  t.Item(210, 6, 54, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0x80, "&Unzip");
  HGLOBAL block = t.Global();
  static RECT before, after, client;
  DialogBoxIndirect(nullptr, block, nullptr, [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
    if (message == WM_INITDIALOG) {
      GetWindowRect(dialog, &before);
      // Centres the window from its outer size and the machine's screen metrics, as a program
      // would in WM_INITDIALOG. With 800x600 this gives (800-413)/2 = 193 and (600-211)/2 = 194.
      int x = (GetSystemMetrics(SM_CXSCREEN) - (before.right - before.left)) / 2;
      int y = (GetSystemMetrics(SM_CYSCREEN) - (before.bottom - before.top)) / 2;
      SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      GetWindowRect(dialog, &after);
      GetClientRect(dialog, &client);
      return TRUE;
    }
    if (message == WM_COMMAND) EndDialog(dialog, 1);
    return FALSE;
  });
  GlobalFree(block);
  EXPECT_EQ(client.right, 405);
  EXPECT_EQ(client.bottom, 185);
  EXPECT_EQ(before.right - before.left, 413) << "client plus a frame of 4 on each side";
  // 211 = 185 + 2 * 4 for the frame, leaving 18 for the caption.
  EXPECT_EQ(before.bottom - before.top, 211) << "plus the caption";
  EXPECT_EQ(after.left, (800 - 413) / 2);
  EXPECT_EQ(after.top, (600 - 211) / 2);
  // Restores the default machine so later tests see the default screen size.
  machine::Load("");
}

TEST(WinExec, StartsTheMappedProgramWithItsArgumentsAndReportsMissingFiles) {
  // A folder name per process keeps parallel runs apart.
  fs::path folder = fs::temp_directory_path() / ("kx_win_exec_" + std::to_string(getpid()));
  fs::create_directories(folder / "TOOLS");
  // The mapped program is a link to /bin/true, so really starting it succeeds and exits at once.
  fs::create_symlink("/bin/true", folder / "TOOLS" / "ARCH.EXE");
  // Maps drive D to the temporary folder, so D:\TOOLS\ARCH.EXE resolves to the link.
  machine::Load("[machine]\n[drive D]\npath = " + folder.string() + "\n");
  screen::UseScript("");
  kernel::ForgetStartedPrograms();
  // With spawning off, WinExec only records the program it would start and that program's host
  // path.
  kernel::SetSpawnPrograms(false);
  EXPECT_GT(WinExec("D:\\TOOLS\\ARCH.EXE D:\\SETUP.EXE \"zwei Worte\"", SW_SHOWNORMAL), 32u);
  EXPECT_GT(WinExec("d:\\tools\\arch", SW_SHOWNORMAL), 32u) << "names without extension are .EXE";
  // A missing file in an existing folder returns 2 and a missing folder returns 3; each failure
  // writes an exec_failed line with its code.
  EXPECT_EQ(WinExec("D:\\TOOLS\\NONE.EXE x", SW_SHOWNORMAL), 2u);
  EXPECT_EQ(WinExec("D:\\NOWHERE\\ARCH.EXE", SW_SHOWNORMAL), 3u);
  EXPECT_EQ(screen::TranscriptLines()[2],
            R"({"event":"exec_failed","command_line":"D:\\TOOLS\\NONE.EXE x","error":2})");
  EXPECT_EQ(screen::TranscriptLines()[3],
            R"({"event":"exec_failed","command_line":"D:\\NOWHERE\\ARCH.EXE","error":3})");
  ASSERT_EQ(kernel::StartedPrograms().size(), 2u);
  const auto& started = kernel::StartedPrograms()[0];
  EXPECT_EQ(started.hostPath, (folder / "TOOLS" / "ARCH.EXE").string());
  EXPECT_EQ(kernel::StartedPrograms()[1].hostPath, started.hostPath);
  // The quoted argument stays one argument, without its quotes.
  EXPECT_EQ(started.arguments, (std::vector<std::string>{"D:\\SETUP.EXE", "zwei Worte"}));
  EXPECT_EQ(screen::TranscriptLines()[0],
            "{\"event\":\"exec\",\"command_line\":\"D:\\\\TOOLS\\\\ARCH.EXE D:\\\\SETUP.EXE \\\"zwei Worte\\\"\","
            "\"host_program\":\"" + (folder / "TOOLS" / "ARCH.EXE").string() + "\"}");
  kernel::SetSpawnPrograms(true);
  EXPECT_GT(WinExec("D:\\TOOLS\\ARCH.EXE", SW_SHOWNORMAL), 32u) << "really started";
  // Clears the record and the drive mapping before the folder is removed.
  kernel::ForgetStartedPrograms();
  machine::Load("");
  fs::remove_all(folder);
}

}  // namespace
