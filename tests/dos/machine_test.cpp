/*
 * Tests the machine profile and the drive layer together. machine::Load parses an INI-style
 * profile text that sets the reported Windows version, long-name support, screen, environment,
 * win.ini overrides and drive mappings. The tests then observe the result through API calls such
 * as GetVersion, GetProfileString and GetDOSEnvironment, and through the path translators
 * DosToHostPath, HostToDosPath, DosPathOf and Resolve. Each test loads its own profile before it
 * looks. Tests that change environment variables, stderr capture or the watch switch put them
 * back, and many reload an empty profile at the end so later tests start from the defaults.
 */
#include <regex>
#include <set>
#include <unistd.h>

#include "dos_fixture.h"
#include "kernel/kernel.h"
#include "machine/folder_watch.h"
#include "machine/drives.h"

using namespace dostest;

// Each case loads a one-line profile that picks a Windows version, then checks the version word,
// the NT flag and the long-name offer that version yields. The final load shows that long_names =
// yes turns long names on for 3.1, which has them off by default.
TEST(MachineProfile, WindowsVersionsAndFlags) {
  struct Case {
    const char* windows;
    WORD version;
    bool nt, longNames;
  } cases[] = {{"3.1", 0x0A03, false, false}, {"95", 0x5F03, false, true}, {"nt", 0x0A03, true, true}};
  for (const auto& c : cases) {
    machine::Load(std::string("[machine]\nwindows = ") + c.windows + "\n");
    // Only the low word of GetVersion is compared, and the streamed version string labels which
    // case failed.
    EXPECT_EQ(LOWORD(GetVersion()), c.version) << c.windows;
    EXPECT_EQ((GetWinFlags() & WF_WINNT) != 0, c.nt) << c.windows;
    EXPECT_EQ(machine::OffersLongNames(), c.longNames) << c.windows;
  }
  machine::Load("[machine]\nwindows = 3.1\nlong_names = yes\n");
  EXPECT_TRUE(machine::OffersLongNames());
}

// With an empty profile the machine acts as a 95 machine with long names. It has a fixed C: drive
// mapped to the host root, no D: drive, relative names resolved against the process's working
// directory, a 640-wide screen at 96 dpi, and TMP and TEMP pointing somewhere on C:.
TEST(MachineProfile, DefaultsFitALinuxUser) {
  machine::Load("");
  EXPECT_EQ(LOWORD(GetVersion()), 0x5F03);
  EXPECT_TRUE(machine::OffersLongNames());
  // Drive numbers count from A: = 0, so 2 is C: and 3 is D:, and a drive type of 0 means the drive
  // is not mapped.
  EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
  EXPECT_EQ(GetDriveType(3), 0u);
  EXPECT_EQ(machine::DosToHostPath("C:\\tmp\\x"), "/tmp/x");
  // A name that is already a host-style absolute path comes back unchanged.
  EXPECT_EQ(machine::DosToHostPath("/tmp/x"), "/tmp/x");
  EXPECT_EQ(machine::HostToDosPath("/tmp"), "C:\\tmp");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(machine::DosToHostPath("x.txt"), std::string(cwd) + "/x.txt");
  EXPECT_EQ(machine::ScreenWidth(), 640);
  EXPECT_EQ(machine::ScreenDpi(), 96);
  // The environment block is a run of NUL-terminated strings, so it is copied by the block's size
  // rather than as one C string, which lets find look past the first NUL.
  std::string env(GetDOSEnvironment(), machine::EnvironmentBlock().size());
  EXPECT_NE(env.find("TMP=C:\\"), std::string::npos);
  EXPECT_NE(env.find("TEMP=C:\\"), std::string::npos);
}

// Without windows_folder in the profile, the Windows folder is placed under $XDG_DATA_HOME. The
// test points that variable at a temporary folder and afterwards restores the old value, or unsets
// it if there was none.
TEST(MachineProfile, DefaultWindowsFolderIsUnderTheUsersDataFolder) {
  TempFolder data;
  const char* old = getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  machine::Load("");
  char buffer[250];
  // The returned count excludes the terminator, which is why it must equal strlen of the buffer.
  UINT n = GetWindowsDirectory(buffer, sizeof buffer);
  EXPECT_EQ(n, strlen(buffer));
  EXPECT_EQ(machine::DosToHostPath(buffer), data / "korvex/windows");
  // Load creates the folder on the host, not only names it.
  EXPECT_TRUE(data.Exists("korvex/windows"));
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

// Profile builds a 3.1 machine with C: on the temporary folder. The [environment] section becomes
// the whole DOS environment in its listed order, and a [win.ini:section] section overrides entries
// read from WINDOWS/WIN.INI on that drive.
TEST(MachineProfile, EnvironmentWindowsFolderAndWinIni) {
  TempFolder c;
  c.Write("WINDOWS/WIN.INI", "[Erweiterungen]\nzip=C:\\TOOLS\\PACK.EXE ^.zip\ntxt=notepad.exe ^.txt\n");
  machine::Load(Profile(Windows::Win31, c.path,
                        "[machine]\nwindows_folder = C:\\WINDOWS\n[environment]\nTMP = C:\\TEMP\nPATH = C:\\DOS\n"
                        "[win.ini:Erweiterungen]\ntxt = C:\\EDIT.EXE ^.txt\n"));
  std::string env(GetDOSEnvironment(), machine::EnvironmentBlock().size());
  // 25 bytes are TMP=C:\TEMP (11) and its NUL, PATH=C:\DOS (11) and its NUL, plus the block's
  // closing NUL: 11+1+11+1+1.
  EXPECT_EQ(env, std::string("TMP=C:\\TEMP\0PATH=C:\\DOS\0\0", 25));
  char buffer[261];
  // The return value is the copied length without the terminator: the zip value has 23 characters.
  EXPECT_EQ(GetProfileString("Erweiterungen", "zip", "", buffer, sizeof buffer), 23);
  EXPECT_STREQ(buffer, "C:\\TOOLS\\PACK.EXE ^.zip");
  // Section and key match regardless of case, and the profile's override C:\EDIT.EXE ^.txt (17
  // characters) replaces the value read from the file.
  EXPECT_EQ(GetProfileString("erweiterungen", "TXT", "", buffer, sizeof buffer), 17) << "the profile's entry wins";
  EXPECT_EQ(GetProfileString("Erweiterungen", "arj", "", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  // An unknown section yields the default string, and its length (4) is returned.
  EXPECT_EQ(GetProfileString("Nope", "zip", "dflt", buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "dflt");
  // A 6-byte buffer holds 5 characters plus the terminator, so the value is cut to C:\TO and 5 is
  // returned.
  EXPECT_EQ(GetProfileString("Erweiterungen", "zip", "", buffer, 6), 5) << "cut to the buffer";
  EXPECT_STREQ(buffer, "C:\\TO");
  char folder[250];
  EXPECT_EQ(GetWindowsDirectory(folder, sizeof folder), 10u);
  EXPECT_STREQ(folder, "C:\\WINDOWS");
  // When the buffer is too small, the return value is the size needed including the terminator: 10
  // characters plus 1 gives 11.
  EXPECT_EQ(GetWindowsDirectory(folder, 5), 11u) << "too small: the size it needs";
}

// A screen or dpi line is either taken in full or, when it is out of range or malformed, ignored
// with a stderr warning containing "using". In the ignored case the defaults 640x480 at 96 dpi
// stay in force.
TEST(MachineProfile, ScreenAndDpiOutsideTheirRangeKeepTheDefaults) {
  struct Case {
    const char* lines;
    int width, height, dpi;
  };
  const Case cases[] = {
      {"screen = 800x600\ndpi = 120", 800, 600, 120},
      {"dpi = 0", 640, 480, 96},
      {"dpi = 4000000000", 640, 480, 96},
      {"dpi = -96", 640, 480, 96},
      {"dpi = 96dpi", 640, 480, 96},
      {"screen = 0x0", 640, 480, 96},
      {"screen = 800", 640, 480, 96},
      {"screen = 99999999x600", 640, 480, 96},
      {"screen = 800x600x3", 640, 480, 96},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    machine::Load(std::string("[machine]\n") + c.lines + "\n");
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(machine::ScreenWidth(), c.width) << c.lines;
    EXPECT_EQ(machine::ScreenHeight(), c.height) << c.lines;
    EXPECT_EQ(machine::ScreenDpi(), c.dpi) << c.lines;
    // Only the first case moves away from the defaults, so a case expecting width 640 and dpi 96
    // is one where a warning must appear.
    bool fallback = c.dpi == 96 && c.width == 640;
    EXPECT_EQ(warning.find("using") != std::string::npos, fallback) << c.lines << ": " << warning;
  }
  machine::Load("");
}

// On a 95 machine, DOS names match host names regardless of case, and a long name gets a generated
// short alias that resolves back to it. A real host file whose name has the alias shape is reached
// by its own name and is not treated as someone else's alias.
TEST(MachineDrives, CaseInsensitiveLookupAndShortAliases) {
  TempFolder c;
  c.Write("Long Folder Name/readme.txt", "x");
  c.Write("Long Folder Name/Another Long File.text", "y");
  c.Write("Long Folder Name/anothe~1.tex", "z");
  machine::Load(Profile(Windows::Win95, c.path));
  EXPECT_EQ(machine::DosToHostPath("C:\\LONG FOLDER NAME\\README.TXT"), c / "Long Folder Name/readme.txt");
  const std::string alias =
      machine::DosPathOf(c / "Long Folder Name/Another Long File.text", machine::NameView::Short).value_or("");
  // The alias's middle characters are not fixed, so only its shape is checked. Because the later
  // lookups must reach different files, the alias also has to differ from the real anothe~1.tex.
  EXPECT_TRUE(std::regex_match(alias, std::regex(R"(C:\\L[0-9A-Z]{5}~1\\A[0-9A-Z]{5}~1\.TEX)"))) << alias;
  auto r = machine::Resolve(alias, machine::NameView::Short);
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.HostPath(), c / "Long Folder Name/Another Long File.text");
  EXPECT_EQ(machine::DosToHostPath("C:\\LONG FOLDER NAME\\ANOTHE~1.TEX"), c / "Long Folder Name/anothe~1.tex")
      << "a real name that looks like an alias is itself";
  // NameView::Long gives back the host spelling, keeping its case.
  EXPECT_EQ(machine::DosPathOf(c / "Long Folder Name/readme.txt", machine::NameView::Long),
            "C:\\Long Folder Name\\readme.txt");
}

// C:'s current folder is C:\work and D: maps to WORK. As a result, relative names, drive-relative
// names such as C:SUB, rooted names without a drive, . and .. segments, forward slashes and either
// letter case all reach the same host file.
TEST(MachineDrives, PathFormsResolve) {
  TempFolder c;
  c.Write("WORK/SUB/F.TXT", "x");
  machine::Load(Profile(Windows::Win95, c.path, "[machine]\ncurrent = C:\\work\n[drive D]\npath = " + c.path + "/WORK\n"));
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {{"SUB\\F.TXT", c / "WORK/SUB/F.TXT"},  {"C:SUB/f.txt", c / "WORK/SUB/F.TXT"},
               {"\\WORK\\SUB", c / "WORK/SUB"},       {"C:\\work\\.\\sub\\..\\SUB\\F.TXT", c / "WORK/SUB/F.TXT"},
               {"D:\\SUB\\F.TXT", c / "WORK/SUB/F.TXT"}, {"d:sub", c / "WORK/SUB"}};
  for (const auto& k : cases) EXPECT_EQ(machine::DosToHostPath(k.dos), k.host) << k.dos;
  // Error 3 is expected for going above a drive's root, for an unmapped drive, for a missing
  // middle folder, and for a 260-character name after C:\.
  EXPECT_EQ(machine::Resolve("C:\\..", machine::NameView::Long).error, 3);
  EXPECT_EQ(machine::Resolve("Q:\\X", machine::NameView::Long).error, 3);
  EXPECT_EQ(machine::Resolve("C:\\NOPE\\X", machine::NameView::Long).error, 3);
  EXPECT_EQ(machine::Resolve("C:\\" + std::string(260, 'a'), machine::NameView::Long).error, 3);
}

// Names are converted between the DOS code page and UTF-8 on the host, so the two OEM bytes here
// become their UTF-8 sequences. A host name with no code page 850 form gets an alias starting with
// _ that leads back to it, while the file actually named _.txt keeps its own name.
TEST(MachineDrives, OemNamesMapToUtf8HostNames) {
  TempFolder c;
  machine::Load(Profile(Windows::Win95, c.path));
  EXPECT_EQ(machine::DosToHostPath("C:\\Gr\x81\xE1" "e.txt"), c / "Gr\xC3\xBC\xC3\x9F" "e.txt");
  c.Write("\xE6\x97\xA5.txt", "");  // a name without an 850 form
  c.Write("_.txt", "");              // what its placeholder form would be
  auto dos = machine::HostToDosPath(c / "\xE6\x97\xA5.txt");
  // HostToDosPath returns an optional; here it must hold a value, since the file is reachable
  // through an alias.
  ASSERT_TRUE(dos);
  EXPECT_TRUE(std::regex_match(*dos, std::regex(R"(C:\\_[0-9A-Z]{5}~1\.TXT)"))) << *dos;
  EXPECT_EQ(machine::DosToHostPath(*dos), c / "\xE6\x97\xA5.txt") << "the alias leads back";
  EXPECT_EQ(machine::DosToHostPath("C:\\_.txt"), c / "_.txt") << "the placeholder form is not captured";
}

// The set key maps A: onto a folder whose numbered subfolders are the disks, and disk 1 is
// inserted when the profile loads. InsertDisk switches which subfolder A: shows. A disk's label is
// the first line of its .label file with its case kept. After InsertDisk(0), a lookup on A: fails
// with error 0x15, yet the drive still reports as removable.
TEST(MachineDrives, DiskSetInDriveA) {
  TempFolder set;
  set.Write("disk1/.label", "PKBACK# 001\n");
  set.Write("disk1/PART.ZIP", "1");
  set.Write("disk2/.label", "pkback# 002\n");
  set.Write("disk2/PART.ZIP", "2");
  set.Write("disk3/PART.ZIP", "3");
  machine::Load("[drive A]\nset = " + set.path + "\n[drive C]\npath = " + set.path + "\n");
  EXPECT_EQ(GetDriveType(0), DRIVE_REMOVABLE);
  EXPECT_EQ(machine::InsertedDisk(), 1);
  EXPECT_EQ(machine::VolumeLabel(0), "PKBACK# 001");
  EXPECT_EQ(machine::DosToHostPath("A:\\PART.ZIP"), set / "disk1/PART.ZIP");
  machine::InsertDisk(2);
  EXPECT_EQ(machine::VolumeLabel(0), "PKBACK# 002");
  EXPECT_EQ(machine::DosToHostPath("A:\\PART.ZIP"), set / "disk2/PART.ZIP");
  machine::InsertDisk(3);
  EXPECT_FALSE(machine::VolumeLabel(0)) << "a disk without a label file is unlabelled";
  machine::InsertDisk(0);
  EXPECT_EQ(machine::Resolve("A:\\PART.ZIP", machine::NameView::Long).error, 0x15);
  EXPECT_EQ(GetDriveType(0), DRIVE_REMOVABLE);
}

// Whether the host reports a folder's changes (watched) or the folder's time
// tells them, a name someone else made is found at the next look.
TEST(MachineDrives, ListingFollowsChangesMadeByOthers) {
  // The same steps run once with host change watches and once relying on the folder's time.
  // UseWatches is a global switch, so it is turned back on after the loop.
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched" : "by the folder's time");
    machine::watch::UseWatches(watched);
    TempFolder c;
    machine::Load(Profile(Windows::Win31, c.path));
    auto exists = [](const char* dos) { return machine::Resolve(dos, machine::NameView::Short).exists; };
    EXPECT_FALSE(exists("C:\\LATER.TXT"));
    c.Write("later.txt", "");
    EXPECT_TRUE(exists("C:\\LATER.TXT"));
    c.Write("Mixed.Txt", "");
    EXPECT_TRUE(exists("C:\\MIXED.TXT"));
    // An entry the program made is no change by others; one made by others
    // right after it still is.
    c.Write("own.txt", "");
    machine::NoteAdded(c.path, "own.txt", false);
    c.Write("other.txt", "");
    EXPECT_TRUE(exists("C:\\OWN.TXT"));
    EXPECT_TRUE(exists("C:\\OTHER.TXT"));
    // A removal and a rename are both changes the next lookup must see: the new name is found and
    // the old one is gone.
    std::filesystem::remove(c / "later.txt");
    std::filesystem::rename(c / "Mixed.Txt", c / "moved.txt");
    EXPECT_TRUE(exists("C:\\MOVED.TXT"));
    EXPECT_FALSE(exists("C:\\MIXED.TXT"));
    // A new subfolder holding a file is reached through the refreshed parent listing.
    c.Write("sub/inner.txt", "");
    EXPECT_TRUE(exists("C:\\SUB\\INNER.TXT"));
  }
  machine::watch::UseWatches(true);
}

// Short aliases must depend only on the files they belong to, not on when the folder is read.
// ForgetAllFolders drops the cached listings; after a re-read, and again after similar names are
// added, every alias must equal the first one. Case twins each get a distinct short name that
// leads back to them.
TEST(MachineDrives, AliasesStayAfterAReadingAndCaseTwinsStayReachable) {
  TempFolder c;
  const std::vector<std::string> names{"Report 2001.txt", "Report 2002.txt", "report 2003.txt", "README.TXT", "readme.txt"};
  for (const auto& name : names) c.Write(name, name);
  machine::Load(Profile(Windows::Win31, c.path));
  auto shortNames = [&] {
    std::vector<std::string> all;
    // value_or("") turns a file with no short form into an empty string, which would make the
    // distinct-count check fail.
    for (const auto& name : names) all.push_back(machine::DosPathOf(c / name, machine::NameView::Short).value_or(""));
    return all;
  };
  const auto before = shortNames();
  EXPECT_EQ(before[3], "C:\\README.TXT") << "the exact upper-case twin keeps the plain name";
  EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(), names.size()) << "every file its own name";
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(machine::DosToHostPath(before[i]), c / names[i]) << before[i];
  machine::ForgetAllFolders();
  EXPECT_EQ(shortNames(), before) << "a new reading gives the same aliases";
  c.Write("Report 2000.txt", "");
  c.Write("Report 2004.txt", "");
  machine::ForgetAllFolders();
  EXPECT_EQ(shortNames(), before) << "new neighbours do not move an alias";
}

// Text after ; on a value line is a comment, and trailing spaces before it are dropped.
// LoadFromEnvironment reads the profile file named by an environment variable, and loading the
// same profile twice must warn about the unknown windows value only once.
TEST(MachineProfile, CommentsBehindValuesAndEachWarningOnce) {
  machine::Load("[machine]\nwindows = 3.1   ; an old PC\nscreen = 800x600 ; wide\n");
  EXPECT_EQ(LOWORD(GetVersion()), 0x0A03);
  EXPECT_EQ(machine::ScreenWidth(), 800);

  TempFolder f;
  f.Write("machine.ini", "[machine]\nwindows = 2.0\n");
  setenv("KORVEX_MACHINE", (f / "machine.ini").c_str(), 1);
  testing::internal::CaptureStderr();
  machine::LoadFromEnvironment();
  machine::LoadFromEnvironment();  // a task start finds the same profile in force
  std::string warnings = testing::internal::GetCapturedStderr();
  unsetenv("KORVEX_MACHINE");
  // Comparing the exact stderr text shows one warning line, not two.
  EXPECT_EQ(warnings, "machine profile: unknown windows = 2.0\n");
  machine::Load("");
}

// TMP and TEMP name host folders with any characters: the program gets a DOS
// path that leads back to that folder, or the variable is left out with a
// warning when the folder has no DOS name at all.
TEST(MachineProfile, TempFoldersWithNamesBeyondAscii) {
  TempFolder c;
  const std::string umlauts = c / "Gr\xC3\xBC\xC3\x9F" "e";     // code page 850 has these
  const std::string foreign = c / "\xE6\x97\xA5\xE6\x9C\xAC";  // it has not
  fs::create_directories(umlauts);
  fs::create_directories(foreign);
  // tmpOf sets the host TMP variable and reloads the profile so the DOS environment is rebuilt
  // from it. It returns the TMP value found there, or an empty string when TMP was left out;
  // reading through c_str() stops at that entry's NUL.
  auto tmpOf = [&](const std::string& host) {
    setenv("TMP", host.c_str(), 1);
    machine::Load(Profile(Windows::Win95, c.path));
    std::string env(GetDOSEnvironment(), machine::EnvironmentBlock().size());
    size_t at = env.find("TMP=");
    return at == std::string::npos ? std::string() : std::string(env.c_str() + at + 4);
  };
  const char* saved = getenv("TMP");
  std::string old = saved ? saved : "";
  EXPECT_EQ(tmpOf(umlauts), "C:\\Gr\x81\xE1" "e");
  std::string viaAlias = tmpOf(foreign);
  // The alias form of the foreign folder must lead back to that exact host folder.
  EXPECT_EQ(machine::DosToHostPath(viaAlias), foreign) << viaAlias;
  testing::internal::CaptureStderr();
  // This folder does not exist and its name has no code page 850 form, so it has no DOS name: TMP
  // is left out and a warning says so.
  EXPECT_EQ(tmpOf(foreign + "-missing"), "");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("has no DOS form"), std::string::npos);
  // Restore the caller's TMP, or unset it if there was none.
  if (saved) setenv("TMP", old.c_str(), 1); else unsetenv("TMP");
  machine::Load("");
}

// Of two names equal but for case, a name that matches neither exactly finds
// the first in host order, however large the listing grows meanwhile.
TEST(MachineDrives, CaseTwinsKeepTheirOrderAsAListingGrows) {
  // The 100 early files exist before load, and 300 more are added afterwards through NoteAdded.
  // The inexact C:\CASE.TXT must keep reaching Case.txt throughout, while the exact spelling
  // case.txt still reaches its own file.
  TempFolder c;
  c.Write("Case.txt", "upper");
  c.Write("case.txt", "lower");
  for (int i = 0; i < 100; ++i) c.Write("early " + std::to_string(i) + ".txt", "");
  machine::Load(Profile(Windows::Win95, c.path));
  auto reached = [&] { return machine::Resolve("C:\\CASE.TXT", machine::NameView::Long).HostPath(); };
  EXPECT_EQ(reached(), c / "Case.txt");
  EXPECT_EQ(machine::Resolve("C:\\case.txt", machine::NameView::Long).HostPath(), c / "case.txt") << "the exact name first";
  for (int i = 0; i < 300; ++i) {
    std::string name = "later " + std::to_string(i) + ".txt";
    c.Write(name, "");
    machine::NoteAdded(c.path, name, false);
  }
  EXPECT_EQ(reached(), c / "Case.txt");
  // Names added after the load and names present before it both stay reachable.
  EXPECT_TRUE(machine::Resolve("C:\\LATER 299.TXT", machine::NameView::Long).exists);
  EXPECT_TRUE(machine::Resolve("C:\\early 0.txt", machine::NameView::Long).exists);
}

// What a listing keeps grows by tens of bytes a name, not hundreds: names in
// two blocks of text, a few offsets a name and one table of entry numbers.
TEST(MachineDrives, AListingOfManyNamesStaysCompact) {
  // 5000 names must cost under 80 bytes each across the listing's two name blocks, its packed
  // entries and its slot table. Capacities are summed rather than sizes, so space that is reserved
  // but unused counts as well.
  TempFolder c;
  constexpr size_t kNames = 5000;
  for (size_t i = 0; i < kNames; ++i) c.Write("record-" + std::to_string(100000 + i) + ".txt", "");
  machine::Load(Profile(Windows::Win95, c.path));
  const machine::FolderListing* listing = machine::ListFolder(c.path);
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(listing->size(), kNames);
  size_t bytes = listing->names.capacity() + listing->shortNames.capacity() +
                 listing->entries.capacity() * sizeof(machine::PackedEntry) + listing->slots.capacity() * sizeof(uint32_t);
  EXPECT_LT(bytes / kNames, 80u) << bytes << " bytes for " << kNames << " names of 18 characters";
  // A lookup near the end of the numbered range shows the compact listing is still searchable.
  EXPECT_TRUE(machine::Resolve("C:\\RECORD-104999.TXT", machine::NameView::Long).exists);
}
