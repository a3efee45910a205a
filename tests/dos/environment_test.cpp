/*
 * Tests environment lookup and the temporary-folder searches on machines whose profiles carry an
 * [environment] section and a Windows folder at C:\WINDOWS. Use starts a fresh program state for
 * each profile and installs a message table whose entry 48 holds TEMP.
 */
#include <cstring>

#include "dosfs_fixture.h"
#include "run/run.h"

using namespace dostest;

namespace {

struct Environment : ::testing::Test {
  TempFolder c;
  // Kept in the fixture so Sfx.MessageTable points at live memory for the whole test; TearDown
  // resets Sfx before the table goes away.
  char table[8192] = {};
  // A machine with the given environment lines and C:\WINDOWS.
  void Use(const std::string& environment, Windows w = Windows::Win95) {
    ResetSfxState();
    machine::Load(Profile(w, c.path, "[machine]\nwindows_folder = C:\\WINDOWS\n[environment]\n" + environment));
    dos::ResetDos();
    std::strcpy(table + MessageOffsets[48], "TEMP");
    Sfx.MessageTable = table;
  }
  void TearDown() override { ResetSfxState(); }
};

}  // namespace

// Names match exactly and by case, and a prefix does not match. The result is the length copied,
// or, when the limit is too small, the size needed including the terminator; the copy is then cut
// to limit minus one characters. Example: TEN at limit 4 returns 11 and copies 012.
TEST_F(Environment, GetEnvironmentValue) {
  Use("TMPDIR = C:\\X\nTMP = C:\\TMP\\\ntmp = lower\nEMPTY =\nTEN = 0123456789\n");
  struct Case {
    const char* name;
    DWORD limit;
    DWORD result;
    const char* value;
  } cases[] = {
      {"TMP", 261, 7, "C:\\TMP\\"},  // TMPDIR comes first but does not match
      {"tmp", 261, 5, "lower"},       // case matters
      {"EMPTY", 261, 0, ""},
      {"NONE", 261, 0, ""},
      {"TEN", 4, 11, "012"},          // cut: the size it would need
      {"TEN", 11, 10, "0123456789"},
      {"TEN", 10, 11, "012345678"},
      {"TE", 261, 0, ""},
  };
  for (const auto& k : cases) {
    char dest[300];
    // Filled with x so a copy left unterminated would fail the STREQ.
    std::memset(dest, 'x', sizeof dest);
    EXPECT_EQ(GetEnvironmentValue(k.name, dest, k.limit), k.result) << k.name << " " << k.limit;
    EXPECT_STREQ(dest, k.value) << k.name << " " << k.limit;
  }
}

// TMP is tried first and TEMP when TMP is empty. A short path comes back in long form, and a
// trailing backslash is dropped except after a drive. Lower-case tmp is ignored, which leads to
// the fallback C:\WINDOWS\TEMP, created on the way.
TEST_F(Environment, TempFolderSources) {
  std::filesystem::create_directories(c / "Temp Folder");
  Use("");
  struct Case {
    std::string environment;
    const char* result;
  } cases[] = {
      {"TMP = " + ShortDosPath(c / "Temp Folder") + "\\\nTEMP = C:\\OTHER\n", "C:\\Temp Folder"},  // long form, no backslash
      {"TEMP = C:\\OTHER\\\n", "C:\\OTHER"},                              // not tested for existence
      {"TMP =\nTEMP = C:\\OTHER\n", "C:\\OTHER"},
      {"tmp = C:\\LOWER\nTMPDIR = C:\\X\n", "C:\\WINDOWS\\TEMP"},
      {"TMP = C:\\\n", "C:\\"},
  };
  for (const auto& k : cases) {
    Use(k.environment);
    char dest[FOLDER_FIELD] = "unchanged";
    EXPECT_EQ(GetTempFolder(dest), 1) << k.environment;
    EXPECT_STREQ(dest, k.result) << k.environment;
  }
  EXPECT_TRUE(std::filesystem::is_directory(c / "WINDOWS/TEMP")) << "made when missing";
}

// The same folder on every version; the second call succeeds on the folder the first one created.
TEST_F(Environment, WindowsTempFolderOnEveryMachine) {
  for (Windows w : {Windows::Win31, Windows::Win95, Windows::NT}) {
    std::filesystem::remove_all(c / "WINDOWS");
    Use("", w);
    char dest[FOLDER_FIELD];
    EXPECT_EQ(GetWindowsTempFolder(dest), 1);
    EXPECT_STREQ(dest, "C:\\WINDOWS\\TEMP");
    EXPECT_EQ(GetWindowsTempFolder(dest), 1) << "found the second time";
  }
}

// A file named TEMP where the folder should be makes both calls return 0, and dest is left
// untouched.
TEST_F(Environment, FileNamedTempGivesNoFolder) {
  Use("");
  c.Write("WINDOWS/TEMP", "a file");
  char dest[FOLDER_FIELD] = "unchanged";
  EXPECT_EQ(GetWindowsTempFolder(dest), 0);
  std::strcpy(dest, "unchanged");
  EXPECT_EQ(GetTempFolder(dest), 0);
  EXPECT_STREQ(dest, "unchanged");
}
