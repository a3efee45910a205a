/*
 * Exercises the DOS path services on a fixture machine whose drive C: is the folder c, once per
 * Windows parameter; Classic() marks the machine without long-name calls. Services report through
 * their return values and through the shared Sfx state, which each test reads right after the call
 * that set it. Traces record the DOS function numbers a block of code issues. The PathText tests
 * check the string helpers alone, without a machine.
 */
#include <cstring>

#include "dosfs_fixture.h"

using namespace dostest;

namespace {
using PathServices = DosFs;
using V = std::vector<WORD>;
}  // namespace

// FileErrorCode is read after each call, so it shows the code that call left. An existing folder,
// or the new one named again with its separator, still returns 0 but leaves code 13.
TEST_P(PathServices, MakeDirectory) {
  std::filesystem::create_directory(c / "OLD");
  c.Write("FILE.TXT", "");
  struct Case {
    const char* path;
    int result;
    WORD code;
  } cases[] = {
      {"C:\\NEW", 0, 0},          // made
      {"C:\\old", 0, 13},         // exists: error 5 counts as made
      {"C:\\FILE.TXT", -1, 13},   // a file of that name is no folder
      {"C:\\NONE\\SUB", -1, 2},   // parent missing
      {"C:\\NEW\\", 0, 13},       // the folder again, with its separator
  };
  for (const auto& k : cases) {
    EXPECT_EQ(MakeDirectory(k.path), k.result) << k.path;
    EXPECT_EQ(Sfx.FileErrorCode, k.code) << k.path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(c / "NEW"));
  EXPECT_EQ(MakeDirectory(("C:\\" + std::string(257, 'A')).c_str()), -1) << "longer than 259 characters";
  EXPECT_EQ(Sfx.FileErrorCode, 2);
}

TEST_P(PathServices, FindEntry) {
  c.Write("SUB/FILE.TXT", "12345");
  EXPECT_EQ(FindEntry("C:\\SUB"), 0);
  EXPECT_EQ(DWORD{Sfx.FindData.Attributes} & 0x10, 0x10u);
  EXPECT_STREQ(Sfx.FindData.ShortName, "SUB");
  EXPECT_EQ(FindEntry("C:\\sub\\file.txt"), 0);
  EXPECT_EQ(DWORD{Sfx.FindData.SizeLow}, 5u);
  EXPECT_STREQ(Sfx.FindData.LongName, "FILE.TXT");
  // A missing file need only fail, while a missing parent folder or an over-long path must give
  // exactly 2.
  EXPECT_NE(FindEntry("C:\\SUB\\NONE.TXT"), 0);
  EXPECT_EQ(FindEntry("C:\\NONE\\NONE.TXT"), 2) << "the folder is missing too";
  EXPECT_EQ(FindEntry(("C:\\" + std::string(257, 'A')).c_str()), 2);
  // Sets the disk transfer address with 1Ah, runs FindEntry, then reads the address back with 2Fh:
  // FindEntry must restore the caller's address after using its own.
  char dta[43];
  DosRegisters set;
  set.ax = 0x1A00;
  set.ds = dta;
  DOS3Call(set);
  FindEntry("C:\\SUB");
  DosRegisters get;
  get.ax = 0x2F00;
  DOS3Call(get);
  EXPECT_EQ(static_cast<char*>(get.es) + get.bx, dta) << "the disk transfer address is put back";
}

TEST_P(PathServices, NameConversions) {
  c.Write("Long Folder/Long Name.txt", "");
  const std::string alias = ShortDosPath(c / "Long Folder/Long Name.txt");
  char path[261];
  std::strcpy(path, alias.c_str());
  // Source and target are the same buffer, so the conversion must work in place.
  LongPathName(path, path);
  EXPECT_EQ(path, Classic() ? alias : "C:\\Long Folder\\Long Name.txt");
  char shortPath[261];
  ShortPathName(shortPath, "C:\\Long Folder\\Long Name.txt");
  EXPECT_EQ(shortPath, Classic() ? "C:\\Long Folder\\Long Name.txt" : alias);
  // A missing path and a path of 260 characters both come back unchanged.
  LongPathName(shortPath, "C:\\NOT\\THERE.TXT");
  EXPECT_STREQ(shortPath, "C:\\NOT\\THERE.TXT");
  std::string tooLong = "C:\\" + std::string(257, 'a');
  LongPathName(shortPath, tooLong.c_str());
  EXPECT_EQ(shortPath, tooLong);
}

// On the classic machine MakeDirectory makes one call, FindEntry saves, sets, searches and
// restores the transfer address, and LongPathName makes none. With long names each service makes
// only its 71xxh call, and FindEntry closes its search with 71A1h.
TEST_P(PathServices, LongNameCallsOnlyWhereOffered) {
  c.Write("D/F.TXT", "");
  char path[261] = "C:\\D\\F.TXT";
  V trace = Traced([&] {
    MakeDirectory("C:\\D\\E");
    FindEntry("C:\\D\\F.TXT");
    LongPathName(path, path);
  });
  if (Classic()) {
    EXPECT_EQ(trace, (V{0x39, 0x2F, 0x1A, 0x4E, 0x1A})) << "no 71xxh call on Windows 3.1";
  } else {
    EXPECT_EQ(trace, (V{0x7139, 0x714E, 0x71A1, 0x7160}));
  }
}

// With long_names = no, each long-name call is refused and retried once with its classic call.
// LongPathName has no classic call, so it stops after 7160h and leaves the path unchanged.
TEST(PathServicesLongNames, SevenOneHundredLeadsToTheClassicCallOnce) {
  TempFolder c;
  ResetSfxState();
  machine::Load(Profile(Windows::Win95, c.path, "[machine]\nlong_names = no\n"));
  c.Write("D/F.TXT", "");
  char path[261] = "C:\\D\\F.TXT";
  dos::StartTrace();
  EXPECT_EQ(MakeDirectory("C:\\D\\E"), 0);
  EXPECT_EQ(FindEntry("C:\\D\\F.TXT"), 0);
  LongPathName(path, path);
  dos::StopTrace();
  EXPECT_STREQ(path, "C:\\D\\F.TXT");
  EXPECT_EQ(dos::Trace(), (std::vector<WORD>{0x7139, 0x39, 0x714E, 0x2F, 0x1A, 0x4E, 0x1A, 0x7160}));
  EXPECT_EQ(DWORD{Sfx.FindData.Attributes}, 0x20u);
}

TEST_P(PathServices, CurrentFolder) {
  char folder[261];
  EXPECT_STREQ(GetCurrentFolder(folder, sizeof folder), "C:\\");
  c.Write("Work Dir/x", "");
  Use(GetParam(), "[machine]\ncurrent = C:\\Work Dir\n");
  EXPECT_EQ(GetCurrentFolder(folder, sizeof folder), folder);
  EXPECT_EQ(folder, ShortDosPath(c / "Work Dir")) << "DOS reports the short form";
  // A size of 5 keeps four characters and the terminator.
  EXPECT_STREQ(GetCurrentFolder(folder, 5), "C:\\W");
}

TEST_P(PathServices, VolumeHasLongNames) {
  EXPECT_EQ(VolumeHasLongNames(), Classic() ? 0 : 1);
  Use(GetParam(), "long_names = no\n");  // drive C:'s file system
  EXPECT_EQ(VolumeHasLongNames(), 0);
}

TEST_P(PathServices, DriveExists) {
  // Only the first letter counts, in either case, and only C: is configured.
  for (const char* path : {"C:\\X", "c:\\x", "c", "C"}) EXPECT_EQ(DriveExists(path), 1) << path;
  for (const char* path : {"D:\\X", "d:", "q"}) EXPECT_EQ(DriveExists(path), 0) << path;
}

TEST_P(PathServices, DosFindFirstReadsVolumeLabels) {
  DosFindRecord record{};
  EXPECT_EQ(DosFindFirst("C:\\*.*", 8, &record), 0);
  EXPECT_STREQ(record.Name, "KXTEST");
  EXPECT_EQ(record.Attribute, 8);
  DosRegisters get;
  get.ax = 0x2F00;
  DOS3Call(get);
  // Unlike FindEntry, DosFindFirst leaves the caller's record as the transfer address.
  EXPECT_EQ(get.es, &record) << "the record stays the disk transfer address";
  EXPECT_NE(DosFindFirst("C:\\NOPE.TXT", 0, &record), 0);
}

KX_ALL_WINDOWS(PathServices);

// Exactly one trailing backslash is removed. A root, a single-character name with its separator, a
// doubled separator and the empty string all stay as they are.
TEST(PathText, StripTrailingBackslash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"C:\\OUT\\", "C:\\OUT"}, {"C:\\", "C:\\"}, {"A\\", "A\\"}, {"C:\\OUT\\\\", "C:\\OUT\\\\"},
               {"C:\\OUT", "C:\\OUT"}, {"", ""}};
  for (const auto& k : cases) {
    char text[32];
    std::strcpy(text, k.in);
    StripTrailingBackslash(text);
    EXPECT_STREQ(text, k.out) << k.in;
  }
}

// A trailing slash counts as a separator too, and the empty string becomes a lone backslash.
TEST(PathText, AppendBackslash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"C:\\OUT", "C:\\OUT\\"}, {"C:\\OUT\\", "C:\\OUT\\"}, {"C:/OUT/", "C:/OUT/"}, {"", "\\"}};
  for (const auto& k : cases) {
    char text[32];
    std::strcpy(text, k.in);
    AppendBackslash(text);
    EXPECT_STREQ(text, k.out) << k.in;
  }
}

// A separator in the first position stays part of the name, and a path ending in a separator gives
// an empty name. The writable and const overloads must agree.
TEST(PathText, NamePart) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"C:\\A\\B\\FILE.TXT", "FILE.TXT"}, {"a/b/c.txt", "c.txt"}, {"FILE.TXT", "FILE.TXT"},
               {"\\FILE.TXT", "\\FILE.TXT"}, {"C:\\DIR\\", ""}, {"", ""}};
  for (const auto& k : cases) {
    char text[32];
    std::strcpy(text, k.in);
    EXPECT_STREQ(NamePart(text), k.out) << k.in;
    EXPECT_STREQ(NamePart(static_cast<LPCSTR>(text)), k.out) << k.in;
  }
}
