/*
 * Tests the emulated INT 21h dispatcher by filling DosRegisters by hand, calling DOS3Call, and
 * checking carry, AX and other outputs against the temporary host folder that serves as drive C:.
 * Each TEST_F loads a fresh machine profile through Use. The Windows version in that profile
 * decides whether the long-name functions (71xxh) are served, and TearDown resets DOS state so
 * handles and traces do not carry over into the next test. LongOpen and Io are the two call shapes
 * most tests share; tests that need ES, SI or registers kept across calls build them inline. The
 * last two tests run without the fixture.
 */
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "dos_fixture.h"
#include "kernel/task_control.h"

using namespace dostest;

namespace {

// Owns the folder behind drive C:. Members are destroyed after TearDown, so the folder outlives
// every machine that Use loads in a test.
struct DosCall : ::testing::Test {
  TempFolder c;
  // The extra profile text is appended after the drive C: section, so a test can add a [machine]
  // section or keys of its own.
  void Use(Windows w, const std::string& extra = "") { machine::Load(Profile(w, c.path, extra)); }
  // Runs even after a failed assertion, so handles left open do not count against the next test's
  // handle table.
  void TearDown() override { dos::ResetDos(); }
};

// Issues 716Ch with BX set to the access value ORed with 40h, DX the action flags and DS the path.
// On success AX holds the handle and CX the action taken; on failure carry is set and AX holds the
// error.
DosRegisters LongOpen(const char* path, WORD access, WORD action) {
  DosRegisters r;
  r.ax = 0x716C;
  r.bx = 0x40 | access;
  r.dx = action;
  r.ds = const_cast<char*>(path);
  // Preset so that a function the dispatcher does not serve comes back with carry still set; the
  // 7100h test relies on this, and the other tests can only see carry clear if the dispatcher
  // clears it.
  r.carry = true;
  DOS3Call(r);
  return r;
}

// Handle call shape: AX function, BX handle, CX byte count, DS buffer. Unlike LongOpen, carry is
// not preset here.
DosRegisters Io(WORD ax, WORD handle, void* buffer = nullptr, WORD count = 0) {
  DosRegisters r;
  r.ax = ax;
  r.bx = handle;
  r.cx = count;
  r.ds = buffer;
  DOS3Call(r);
  return r;
}

}  // namespace

// Actions as the cases use them: 01h opens an existing file only, 10h refuses one that exists
// (50h), and 12h creates or replaces. Access 3 is refused with 0Ch. Cases run in order, so the
// later 12h case sees the file the earlier ones left behind.
TEST_F(DosCall, LongOpenActions) {
  Use(Windows::Win95);
  c.Write("Old File.txt", "content");
  std::filesystem::create_directory(c / "Dir");
  struct Case {
    const char* path;
    WORD access, action;
    bool carry;
    WORD ax, cx;
  } cases[] = {
      {"C:\\old file.TXT", 0, 0x01, false, 0, 1},   // open existing, any case
      {"C:\\missing.txt", 0, 0x01, true, 2, 0},     // not there, no create
      {"C:\\NoDir\\x.txt", 2, 0x12, true, 3, 0},    // folder missing
      {"C:\\Old File.txt", 2, 0x10, true, 0x50, 0},  // exists, must not
      {"C:\\dir", 0, 0x01, true, 5, 0},             // a folder is no file
      {"C:\\New Long Name.dat", 2, 0x12, false, 0, 2},
      {"C:\\Old File.txt", 2, 0x12, false, 0, 3},   // replaced
      {"C:\\bad|name", 2, 0x12, true, 3, 0},
      {"C:\\x.txt", 3, 0x12, true, 0x0C, 0},
  };
  // Successful cases check CX for 1 (opened), 2 (created) or 3 (replaced), then close the handle
  // at once so the table never fills during the loop.
  for (const auto& k : cases) {
    DosRegisters r = LongOpen(k.path, k.access, k.action);
    EXPECT_EQ(r.carry, k.carry) << k.path;
    if (k.carry) {
      EXPECT_EQ(r.ax, k.ax) << k.path;
    } else {
      EXPECT_EQ(r.cx, k.cx) << k.path;
      EXPECT_FALSE(Io(0x3E00, r.ax).carry);
    }
  }
  // The sixth case created this file; the host name must keep its exact mixed case.
  EXPECT_TRUE(c.Exists("New Long Name.dat")) << "long names keep their case";
  // The seventh case reopened Old File.txt with 12h, which dropped its seven bytes of content.
  EXPECT_EQ(c.Read("Old File.txt"), "") << "replaced means emptied";
}

// Under Windows 3.1 only the classic calls are served, and they see the folder through 8.3 names.
// Case does not matter, a long name is reachable only through the alias ShortDosPath gives, and a
// name containing a blank fails with 3.
TEST_F(DosCall, ClassicFunctionsSeeShortNames) {
  Use(Windows::Win31);
  c.Write("Long File Name.txt", "long");
  c.Write("readme.txt", "short");
  DosRegisters r = Call(0x3D00, "C:\\README.TXT");
  ASSERT_FALSE(r.carry);
  char buffer[16] = {};
  // 3Fh returns the count read in AX: five bytes. The rest of the zeroed buffer stays zero, so
  // STREQ can compare it.
  EXPECT_EQ(Io(0x3F00, r.ax, buffer, sizeof buffer).ax, 5);
  EXPECT_STREQ(buffer, "short");
  Io(0x3E00, r.ax);
  r = Call(0x3D00, ShortDosPath(c / "Long File Name.txt").c_str());
  ASSERT_FALSE(r.carry) << "the alias opens the long-named file";
  Io(0x3E00, r.ax);
  EXPECT_EQ(Call(0x3D00, "C:\\Long File Name.txt").ax, 3) << "a blank is not allowed in 8.3 names";
  // 3Ch shortens the name it is given: newfilename.text becomes NEWFILEN.TEX on the host.
  r = Call(0x3C00, "C:\\newfilename.text");
  ASSERT_FALSE(r.carry);
  Io(0x3E00, r.ax);
  EXPECT_TRUE(c.Exists("NEWFILEN.TEX")) << "DOS cuts the name to 8.3 and upper case";
  // 2 when only the file is missing, 3 when a folder on the path is missing.
  EXPECT_EQ(Call(0x3D00, "C:\\nothere.txt").ax, 2);
  EXPECT_EQ(Call(0x3D00, "C:\\NODIR\\X.TXT").ax, 3);
}

TEST_F(DosCall, ReadWriteSeekAndTruncate) {
  Use(Windows::Win95);
  DosRegisters r = LongOpen("C:\\data.bin", 2, 0x12);
  ASSERT_FALSE(r.carry);
  WORD h = r.ax;
  char text[] = "0123456789";
  EXPECT_EQ(Io(0x4000, h, text, 10).ax, 10);
  DosRegisters seek = Io(0x4202, h);  // from the end, offset 0
  // The new position comes back in DX:AX, here 0:10.
  EXPECT_EQ(seek.ax, 10);
  EXPECT_EQ(seek.dx, 0);
  // Kept across the seeks below: BX stays the handle, so each seek sets only AX (origin in AL) and
  // the offset in DX.
  DosRegisters s;
  s.ax = 0x4200;
  s.bx = h;
  s.dx = 4;
  DOS3Call(s);
  EXPECT_EQ(s.ax, 4);
  EXPECT_EQ(Io(0x4000, h, text, 0).ax, 0) << "a write of nothing cuts the file here";
  // The host file shrinks to the four bytes in front of the position.
  EXPECT_EQ(std::filesystem::file_size(c / "data.bin"), 4u);
  s.ax = 0x4200;
  s.dx = 0;
  DOS3Call(s);
  char back[16] = {};
  // After rewinding, a 16-byte read gets only the 4 bytes left. The next read returns 0 with carry
  // clear at end of file.
  EXPECT_EQ(Io(0x3F00, h, back, 16).ax, 4);
  EXPECT_EQ(Io(0x3F00, h, back, 16).ax, 0) << "end of file";
  // Origin 3 is rejected with 1.
  EXPECT_EQ(Io(0x4203, h).ax, 1) << "no such origin";
  EXPECT_FALSE(Io(0x3E00, h).carry);
  // A second close of the same handle fails with 6, and so does a read on handle 19, which this
  // test never opened.
  EXPECT_EQ(Io(0x3E00, h).ax, 6);
  EXPECT_EQ(Io(0x3F00, 19, back, 1).ax, 6);
  r = LongOpen("C:\\data.bin", 0, 0x01);
  EXPECT_EQ(Io(0x4000, r.ax, text, 1).ax, 5) << "writing a file opened for reading";
}

// Opens the same file until 716Ch fails; the guard stops a runaway loop at 100. Exactly
// kHandleCount - 3 opens succeed, all of them count as open files, and the next open fails with 4.
TEST_F(DosCall, HandleTableIsBounded) {
  Use(Windows::Win95);
  c.Write("f.txt", "x");
  int opened = 0;
  DosRegisters r;
  for (;;) {
    r = LongOpen("C:\\f.txt", 0, 0x01);
    if (r.carry) break;
    ++opened;
    ASSERT_LT(opened, 100);
  }
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(opened, dos::kHandleCount - 3);
  EXPECT_EQ(dos::OpenFileCount(), opened);
  // A full table refuses create-or-replace with 4 as well.
  r = LongOpen("C:\\f.txt", 2, 0x12);
  EXPECT_EQ(r.ax, 4);
}

// Windows 3.1 uses 39h and Windows 95 uses 7139h. Each round removes NEWDIR so the next version
// starts with no such folder. A name that differs only in case counts as existing and fails with
// 5.
TEST_F(DosCall, MakeDirectory) {
  for (Windows w : {Windows::Win31, Windows::Win95}) {
    Use(w);
    WORD ax = w == Windows::Win31 ? 0x3900 : 0x7139;
    EXPECT_FALSE(Call(ax, "C:\\NEWDIR").carry);
    EXPECT_EQ(Call(ax, "C:\\newdir").ax, 5) << "the name exists";
    EXPECT_EQ(Call(ax, "C:\\MISSING\\SUB").ax, 3);
    EXPECT_TRUE(std::filesystem::is_directory(c / "NEWDIR"));
    std::filesystem::remove(c / "NEWDIR");
  }
}

// The first half uses the DTA set by 1Ah: 4Eh writes the attribute at byte 21, the size at 26 and
// the name at 30. The second half uses 714Eh, which fills the record at ES and returns a search
// handle in AX that 71A1h closes.
TEST_F(DosCall, FindFirstClassicAndLong) {
  Use(Windows::Win95);
  c.Write("Some Folder/x.txt", "12345");
  c.Write("file.txt", "abc");
  // 43 bytes leave room for a 13-byte 8.3 name plus terminator at offset 30.
  BYTE dta[43] = {};
  DosRegisters r;
  r.ax = 0x1A00;
  r.ds = dta;
  DOS3Call(r);
  const std::string folder = ShortDosPath(c / "Some Folder");
  // CX 10h lets folders match. The name stored at byte 30 is the alias without C:\, which
  // substr(3) strips.
  EXPECT_EQ(Call(0x4E00, folder.c_str(), 0x10).ax, 0);
  EXPECT_EQ(dta[21], 0x10);
  EXPECT_EQ(reinterpret_cast<char*>(dta + 30), folder.substr(3));
  EXPECT_EQ(Call(0x4E00, folder.c_str(), 0x00).ax, 0x12) << "folders need attribute 10h";
  EXPECT_EQ(Call(0x4E00, "C:\\FILE.TXT", 0x10).ax, 0);
  // A plain file reports attribute 20h; its size, 3, is copied out of bytes 26 to 29 as a DWORD.
  EXPECT_EQ(dta[21], 0x20);
  DWORD size;
  std::memcpy(&size, dta + 26, 4);
  EXPECT_EQ(size, 3u);
  // Wildcards match. A missing folder gives 3, while a missing name in an existing folder gives
  // 12h.
  EXPECT_EQ(Call(0x4E00, "C:\\*.TXT", 0x10).ax, 0);
  EXPECT_EQ(Call(0x4E00, "C:\\NOPE\\X.TXT", 0x10).ax, 3);
  EXPECT_EQ(Call(0x4E00, "C:\\NOPE.TXT", 0x10).ax, 0x12);

  // Record offsets used here: size low DWORD at 32, long name at 44, short name at 304.
  BYTE find[318] = {};
  DosRegisters l;
  l.ax = 0x714E;
  l.cx = 0x10;
  l.ds = const_cast<char*>("C:\\some folder\\X.TXT");
  l.es = find;
  l.carry = true;
  DOS3Call(l);
  ASSERT_FALSE(l.carry);
  // The long name keeps the host's case, x.txt, although the pattern was X.TXT.
  EXPECT_STREQ(reinterpret_cast<char*>(find + 44), "x.txt");
  EXPECT_STREQ(reinterpret_cast<char*>(find + 304), "X.TXT");
  std::memcpy(&size, find + 32, 4);
  EXPECT_EQ(size, 5u);
  // The search handle closes once; a second close fails with 6.
  EXPECT_FALSE(Io(0x71A1, l.ax).carry);
  EXPECT_EQ(Io(0x71A1, l.ax).ax, 6) << "closed already";
  // Reuses l with CX and ES unchanged; no match gives carry and 2.
  l.ax = 0x714E;
  l.ds = const_cast<char*>("C:\\nothing.txt");
  DOS3Call(l);
  EXPECT_TRUE(l.carry);
  EXPECT_EQ(l.ax, 2);
}

// Drive A: is a set of disk folders. Each disk's .label file is the volume label that 4Eh reports
// with attribute 8. The label PKBACK# 001 comes back as PKBACK#.001: the first eight characters
// with the trailing blank dropped, a dot, then the last three. A disk without a label finds
// nothing and returns 12h.
TEST_F(DosCall, VolumeLabelsAsFindFirstNames) {
  TempFolder set;
  set.Write("disk1/.label", "PKBACK# 001");
  set.Write("disk2/.label", "MYDISK");
  set.Write("disk3/f", "");
  machine::Load("[drive A]\nset = " + set.path + "\n[drive C]\npath = " + c.path + "\n");
  BYTE dta[43] = {};
  DosRegisters r;
  r.ax = 0x1A00;
  r.ds = dta;
  DOS3Call(r);
  struct Case {
    int disk;
    WORD ax;
    const char* name;
  } cases[] = {{1, 0, "PKBACK#.001"}, {2, 0, "MYDISK"}, {3, 0x12, ""}};
  for (const auto& k : cases) {
    machine::InsertDisk(k.disk);
    // Cleared each round so the third disk's failure shows an empty name, not the one left by the
    // disk before.
    std::memset(dta, 0, sizeof dta);
    EXPECT_EQ(Call(0x4E00, "A:\\*.*", 8).ax, k.ax) << k.disk;
    EXPECT_STREQ(reinterpret_cast<char*>(dta + 30), k.name) << k.disk;
    if (k.ax == 0) {
      EXPECT_EQ(dta[21], 8);
    }
  }
  // This profile gives drive C: only a path, yet it still reports the label DRIVE_C.
  EXPECT_EQ(Call(0x4E00, "C:\\*.*", 8).ax, 0) << "fixed drives have a label too";
  EXPECT_STREQ(reinterpret_cast<char*>(dta + 30), "DRIVE_C");
}

// 7160h with CX 1 gives the short form and with CX 2 the long form. 71A0h reports the file system
// name and flags in BX; bit 4000h is set only while drive C: serves long names.
TEST_F(DosCall, PathConversionsAndVolumeInformation) {
  Use(Windows::Win95);
  c.Write("Program Files/Some Tool.exe", "");
  char out[261];
  // Clears out before each call so a failed conversion can be seen to write nothing.
  auto convert = [&](const char* path, BYTE form) {
    DosRegisters r;
    r.ax = 0x7160;
    r.cx = form;
    r.si = 0;
    r.ds = const_cast<char*>(path);
    r.es = out;
    r.carry = true;
    out[0] = 0;
    DOS3Call(r);
    return r;
  };
  const std::string shortForm = ShortDosPath(c / "Program Files/Some Tool.exe");
  // Lower-case long input converts to exactly the alias ShortDosPath gives.
  EXPECT_FALSE(convert("c:\\program files\\some tool.exe", 1).carry);
  EXPECT_EQ(out, shortForm);
  EXPECT_FALSE(convert(shortForm.c_str(), 2).carry);
  EXPECT_STREQ(out, "C:\\Program Files\\Some Tool.exe");
  // A prefix of the alias with a missing file name appended fails with 2.
  EXPECT_EQ(convert((shortForm.substr(0, 12) + "\\none.exe").c_str(), 2).ax, 2);
  EXPECT_STREQ(out, "") << "nothing written on failure";

  char fs[16] = {};
  DosRegisters v;
  v.ax = 0x71A0;
  v.ds = const_cast<char*>("C:\\");
  v.es = fs;
  v.cx = sizeof fs;
  v.carry = true;
  DOS3Call(v);
  EXPECT_FALSE(v.carry);
  EXPECT_TRUE(v.bx & 0x4000);
  EXPECT_STREQ(fs, "FAT");
  Use(Windows::Win95, "long_names = no\n");  // drive C: without long names
  // Positional order: AX, BX, CX, DX, two further words, DS, ES, carry. CX 16 is the size of fs.
  DOS3Call(v = DosRegisters{0x71A0, 0, 16, 0, 0, 0, const_cast<char*>("C:\\"), fs, true});
  EXPECT_FALSE(v.carry);
  EXPECT_FALSE(v.bx & 0x4000);
}

// Under Windows 3.1 every long-name function answers AX 7100h with carry still set. The trace
// still lists each call in order, so refused calls are recorded too.
TEST_F(DosCall, NoLongNamesMeans7100h) {
  Use(Windows::Win31);
  dos::StartTrace();
  for (WORD ax : {0x716C, 0x7139, 0x714E, 0x7160, 0x71A0, 0x71A1}) {
    DosRegisters r = Call(ax, "C:\\X");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x7100);
  }
  dos::StopTrace();
  EXPECT_EQ(dos::Trace(), (std::vector<WORD>{0x716C, 0x7139, 0x714E, 0x7160, 0x71A0, 0x71A1}));
}

// The profile sets a long current folder. 19h returns 2 in AL for drive C:. 47h writes the current
// folder without drive and leading backslash, in its short form. After reloading with the default
// current folder C:\, it writes an empty string.
TEST_F(DosCall, CurrentDriveAndFolder) {
  c.Write("Work Folder/Deeper/f", "");
  Use(Windows::Win95, "[machine]\ncurrent = C:\\work folder\\deeper\n");
  EXPECT_EQ(Call(0x1900).al(), 2);
  char folder[64];
  DosRegisters r;
  r.ax = 0x4700;
  r.ds = folder;
  DOS3Call(r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(std::string("C:\\") + folder, ShortDosPath(c / "Work Folder/Deeper"));
  // F resolves against the current folder and matches the host file f there.
  r = Call(0x3D00, "F");
  EXPECT_FALSE(r.carry) << "relative to the current folder";
  Use(Windows::Win95);
  r.ax = 0x4700;
  // DX 0 asks for the default drive.
  r.dx = 0;
  r.ds = folder;
  DOS3Call(r);
  EXPECT_STREQ(folder, "");
}

// The time word packs hours from bit 11, minutes from bit 5 and seconds halved in bits 0 to 4. The
// date word packs years since 1980 from bit 9, month from bit 5 and day in bits 0 to 4. Reading
// the host mtime back with localtime_r must give the same fields, so the value is stored as local
// time.
TEST_F(DosCall, SetFileDateAndTimeAsLocalTime) {
  Use(Windows::Win95);
  DosRegisters r = LongOpen("C:\\stamped.txt", 2, 0x12);
  ASSERT_FALSE(r.carry);
  DosRegisters t;
  t.ax = 0x5701;
  t.bx = r.ax;
  t.cx = (13 << 11) | (45 << 5) | (30 / 2);  // 13:45:30
  t.dx = ((2001 - 1980) << 9) | (7 << 5) | 9;  // 2001-07-09
  DOS3Call(t);
  EXPECT_FALSE(t.carry);
  Io(0x3E00, r.ax);
  struct stat st;
  ASSERT_EQ(stat((c / "stamped.txt").c_str(), &st), 0);
  // tm_year counts from 1900 and tm_mon from 0, hence 101 and 6.
  tm local{};
  localtime_r(&st.st_mtime, &local);
  EXPECT_EQ(local.tm_year, 101);
  EXPECT_EQ(local.tm_mon, 6);
  EXPECT_EQ(local.tm_mday, 9);
  EXPECT_EQ(local.tm_hour, 13);
  EXPECT_EQ(local.tm_min, 45);
  EXPECT_EQ(local.tm_sec, 30);
}

// Handles 1 and 2 work without any open. A zero-length write on 1 returns 0, and one byte written
// to 2 succeeds.
TEST_F(DosCall, PredefinedHandlesAreTheHosts) {
  Use(Windows::Win95);
  EXPECT_EQ(Io(0x4000, 1, const_cast<char*>(""), 0).ax, 0);
  EXPECT_FALSE(Io(0x4000, 2, const_cast<char*>("\n"), 1).carry);
}

// With an empty profile, drive C: reaches the host root. The host path written with C: and
// backslashes and the plain host path open the same file.
TEST(DosDefaultMachine, HostFormsAndDosFormsReachTheSameFile) {
  TempFolder t;
  machine::Load("");
  t.Write("probe.txt", "hello");
  std::string dosForm = "C:" + t.path + "\\probe.txt";
  for (char& ch : dosForm) ch = ch == '/' ? '\\' : ch;
  for (const std::string& path : {dosForm, t / "probe.txt"}) {
    DosRegisters r = LongOpen(path.c_str(), 0, 0x01);
    ASSERT_FALSE(r.carry) << path;
    Io(0x3E00, r.ax);
  }
  // No fixture here, so DOS state is reset by hand.
  dos::ResetDos();
}

// 4Ch with AL 5 ends the running task. RunTaskEntry reports 5, and the lambda's own return is
// never reached.
TEST(DosEndOfTask, Function4CEndsTheTaskWithItsCode) {
  machine::Load("");
  auto entry = []() -> int {
    DosRegisters r;
    r.ax = 0x4C05;
    DOS3Call(r);
    return 0;  // never reached
  };
  EXPECT_EQ(kernel::RunTaskEntry(entry), 5);
}
