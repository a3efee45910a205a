/*
 * Tests the handle layer (FileOpen, FileRead, FileWrite, FileSeek, FileClose) on all three
 * machines. Each test checks the error code in Sfx.FileErrorCode, the DOS error kept in
 * Sfx.LastDosError, and, through Traced, which INT 21h functions a step issued. Windows 3.1 opens
 * with the classic functions; the other machines try 716Ch first. Flags and paths refused before
 * any call leave the trace empty.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "dosfs_fixture.h"

using namespace dostest;

namespace {
using FileHandles = DosFs;
using V = std::vector<WORD>;
}  // namespace

// Each flag set is refused before DOS: -1, code 22, LastDosError cleared from 99, nothing traced.
TEST_P(FileHandles, RefusedFlagsMakeNoDosCall) {
  c.Write("a.txt", "x");
  for (WORD flags : {0x0003, 0x4001, 0x0008, 0x0400, 0x0200, 0x8203}) {
    Sfx.LastDosError = 99;
    V trace = Traced([&] { EXPECT_EQ(FileOpen("C:\\a.txt", flags), -1) << flags; });
    EXPECT_EQ(Sfx.FileErrorCode, 22) << flags;
    EXPECT_EQ(Sfx.LastDosError, 0) << flags;
    EXPECT_TRUE(trace.empty()) << flags;
  }
}

// A missing file costs one call and no retry. A missing folder is also reported as code 2, while
// LastDosError keeps 3.
TEST_P(FileHandles, MissingFileFailsThroughEitherVariant) {
  V trace = Traced([&] { EXPECT_EQ(FileOpen("C:\\missing.txt", OPEN_READ), -1); });
  EXPECT_EQ(Sfx.FileErrorCode, 2);
  EXPECT_EQ(Sfx.LastDosError, 2);
  EXPECT_EQ(trace, Classic() ? V{0x3D} : V{0x716C}) << "no short retry after a real error";
  EXPECT_EQ(FileOpen("C:\\NODIR\\X.TXT", OPEN_READ), -1);
  EXPECT_EQ(Sfx.FileErrorCode, 2);
  EXPECT_EQ(Sfx.LastDosError, 3);
}

TEST_P(FileHandles, CreateOutputEmptiesAnExistingFile) {
  c.Write("OUT.TXT", "old contents");
  FileHandle h = -1;
  V trace = Traced([&] { h = FileOpen("C:\\OUT.TXT", OPEN_CREATE_OUTPUT, 0x180); });
  ASSERT_GE(h, 0);
  // Classic create output traces 3Ch, 42h and 40h; the long variant needs only 716Ch.
  EXPECT_EQ(trace, (Classic() ? V{0x3C, 0x42, 0x40} : V{0x716C}));
  EXPECT_EQ(c.Read("OUT.TXT"), "");
  EXPECT_EQ(FileWrite(h, "new", 3), 3);
  EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(c.Read("OUT.TXT"), "new");
}

// The name is passed in ANSI. On the host it appears in UTF-8: upper-cased under Windows 3.1, with
// its case kept elsewhere.
TEST_P(FileHandles, AnsiPathsAreConvertedToOem) {
  FileHandle h = FileOpen("C:\\Gr\xFC\xDF" "e.txt", OPEN_CREATE_OUTPUT);  // ANSI
  ASSERT_GE(h, 0);
  FileClose(h);
  EXPECT_TRUE(c.Exists(Classic() ? "GR\xC3\x9C\xC3\x9F" "E.TXT" : "Gr\xC3\xBC\xC3\x9F" "e.txt"));
}

// FileSeek returns the new position, or SEEK_FAILED with code 22 for origin 3 and LastDosError
// left 0. After the close, every call on the stale handle returns -1 with code 9 and DOS error 6.
TEST_P(FileHandles, ReadWriteSeekClose) {
  FileHandle h = FileOpen("C:\\DATA.BIN", OPEN_CREATE_OUTPUT);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileWrite(h, "0123456789", 10), 10);
  EXPECT_EQ(FileSeek(h, 0, 2), 10u) << "offset 0 from the end: the length";
  EXPECT_EQ(FileSeek(h, 4, 0), 4u);
  EXPECT_EQ(FileWrite(h, nullptr, 0), 0) << "a write of nothing cuts the file here";
  EXPECT_EQ(std::filesystem::file_size(c / "DATA.BIN"), 4u);
  // From position 4, an offset of -2 relative gives 2, and the read there returns the remaining
  // bytes 23.
  EXPECT_EQ(FileSeek(h, -2, 1), 2u);
  char buffer[8] = {};
  EXPECT_EQ(FileRead(h, buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "23");
  EXPECT_EQ(FileRead(h, buffer, sizeof buffer), 0);
  // Cleared so the 22 below is shown to come from the bad seek.
  Sfx.FileErrorCode = 0;
  EXPECT_EQ(FileSeek(h, 0, 3), SEEK_FAILED);
  EXPECT_EQ(Sfx.FileErrorCode, 22);
  EXPECT_EQ(Sfx.LastDosError, 0);
  EXPECT_EQ(FileClose(h), 0);
  struct Case {
    const char* what;
    int result;
  } failures[] = {{"close", FileClose(h)},
                  {"read", FileRead(h, buffer, 1)},
                  {"write", FileWrite(h, "x", 1)},
                  {"seek", static_cast<int>(FileSeek(h, 0, 0))}};
  for (const auto& f : failures) EXPECT_EQ(f.result, -1) << f.what;
  EXPECT_EQ(Sfx.FileErrorCode, 9);
  EXPECT_EQ(Sfx.LastDosError, 6);
}

// A write on a read-only handle gives code 9 and DOS error 5.
TEST_P(FileHandles, ReadOnlyOpenRefusesWrites) {
  c.Write("R.TXT", "abc");
  FileHandle h = FileOpen("C:\\R.TXT", OPEN_READ);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileWrite(h, "x", 1), -1);
  EXPECT_EQ(Sfx.FileErrorCode, 9);
  EXPECT_EQ(Sfx.LastDosError, 5);
  FileClose(h);
}

// Opens until one fails. The failure is code 24 with DOS error 4, after kHandleCount - 3 handles,
// each of which then closes.
TEST_P(FileHandles, NoHandleLeftIsError24) {
  c.Write("F.TXT", "x");
  std::vector<FileHandle> open;
  for (FileHandle h; (h = FileOpen("C:\\F.TXT", OPEN_READ)) >= 0;) open.push_back(h);
  EXPECT_EQ(Sfx.FileErrorCode, 24);
  EXPECT_EQ(Sfx.LastDosError, 4);
  EXPECT_EQ(open.size(), static_cast<size_t>(dos::kHandleCount - 3));
  for (FileHandle h : open) EXPECT_EQ(FileClose(h), 0);
}

// 259 characters still reach DOS. At 260 the path is refused before any call, with code 2 and DOS
// error 3.
TEST_P(FileHandles, PathsLongerThan259AreRefused) {
  std::string path = "C:\\" + std::string(256, 'A');
  ASSERT_EQ(path.size(), 259u);
  V reached = Traced([&] { EXPECT_EQ(FileOpen(path.c_str(), OPEN_READ), -1); });
  EXPECT_FALSE(reached.empty()) << "259 characters reach DOS";
  path += "B";
  V trace = Traced([&] { EXPECT_EQ(FileOpen(path.c_str(), OPEN_CREATE_OUTPUT), -1); });
  EXPECT_EQ(Sfx.FileErrorCode, 2);
  EXPECT_EQ(Sfx.LastDosError, 3);
  EXPECT_TRUE(trace.empty());
}

// Opening a folder gives code 13 with DOS error 5.
TEST_P(FileHandles, FolderIsNoFile) {
  std::filesystem::create_directory(c / "DIR");
  EXPECT_EQ(FileOpen("C:\\DIR", OPEN_READ), -1);
  EXPECT_EQ(Sfx.FileErrorCode, 13);
  EXPECT_EQ(Sfx.LastDosError, 5);
}

// Runs every FileHandles TEST_P on 3.1, 95 and NT.
KX_ALL_WINDOWS(FileHandles);

// Windows 95 with long names turned off: each open tries 716Ch, is refused, and repeats as a
// classic call, so the create adds its 42h and 40h steps.
TEST(FileHandlesLongNames, SevenOneHundredLeadsToTheClassicCallOnce) {
  TempFolder c;
  ResetSfxState();
  machine::Load(Profile(Windows::Win95, c.path, "[machine]\nlong_names = no\n"));
  c.Write("IN.TXT", "x");
  dos::StartTrace();
  FileHandle in = FileOpen("C:\\IN.TXT", OPEN_READ);
  FileHandle out = FileOpen("C:\\OUT.TXT", OPEN_CREATE_OUTPUT);
  dos::StopTrace();
  EXPECT_GE(in, 0);
  EXPECT_GE(out, 0);
  EXPECT_EQ(dos::Trace(), (std::vector<WORD>{0x716C, 0x3D, 0x716C, 0x3C, 0x42, 0x40}));
  dos::ResetDos();
}

// The answer depends on the Windows version and is kept for the program state. LongNamesUntested
// drops to 0, and loading a machine of the other kind keeps the first answer until ResetSfxState.
TEST(FileHandlesLongNames, AvailabilityIsTestedOnceByVersion) {
  struct Case {
    Windows windows;
    int unavailable;
  } cases[] = {{Windows::Win31, 1}, {Windows::Win95, 0}, {Windows::NT, 0}};
  for (const auto& k : cases) {
    ResetSfxState();
    machine::Load(std::string("[machine]\nwindows = ") + WindowsName(k.windows) + "\n");
    EXPECT_EQ(LongNamesUnavailable(), k.unavailable);
    EXPECT_EQ(Sfx.LongNamesUntested, 0);
    machine::Load(std::string("[machine]\nwindows = ") + (k.unavailable ? "95" : "3.1") + "\n");
    EXPECT_EQ(LongNamesUnavailable(), k.unavailable) << "kept until the program ends";
  }
  ResetSfxState();
}

// MapDosError returns 0 and clears the code for DOS error 0. 2 and 3 map to 2, 4 maps to 24, and
// 5, 1, 12h and 50h map to 13, each returning -1.
TEST(FileHandlesErrors, MapDosErrorTable) {
  struct Case {
    WORD dos, code;
    int result;
  } cases[] = {{0, 0, 0}, {2, 2, -1}, {3, 2, -1}, {4, 24, -1}, {5, 13, -1}, {1, 13, -1}, {0x12, 13, -1}, {0x50, 13, -1}};
  for (const auto& k : cases) {
    Sfx.LastDosError = k.dos;
    Sfx.FileErrorCode = 77;
    EXPECT_EQ(MapDosError(), k.result) << k.dos;
    EXPECT_EQ(Sfx.FileErrorCode, k.code) << k.dos;
  }
  ResetSfxState();
}

TEST(FileHandlesErrors, FailedTruncationClosesTheHandle) {
  // A pipe cannot be positioned: the truncation step of the classic variant fails.
  TempFolder c;
  ResetSfxState();
  machine::Load(Profile(Windows::Win31, c.path));
  ASSERT_EQ(mkfifo((c / "PIPE").c_str(), 0666), 0);
  // Compared after the failed open: an equal count shows the handle from 3Ch was closed again.
  int before = dos::OpenFileCount();
  EXPECT_EQ(FileOpen("C:\\PIPE", OPEN_CREATE_OUTPUT), -1);
  EXPECT_NE(Sfx.LastDosError, 0);
  EXPECT_EQ(Sfx.FileErrorCode, 13);
  EXPECT_EQ(dos::OpenFileCount(), before);
  dos::ResetDos();
}

// The host's current folder is set to t before an empty profile loads. A C:-prefixed host path,
// the plain host path and a relative name then each create a file in t, and FindEntry returns 0
// for each.
TEST(FileHandlesDefaultMachine, DosHostAndRelativePathsWork) {
  TempFolder t;
  std::string dosForm = "C:" + t.path + "\\made by dos.txt";
  for (char& ch : dosForm) ch = ch == '/' ? '\\' : ch;
  char saved[4096];
  // Saved so the host's current folder can be restored at the end.
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(t.path.c_str()), 0);
  ResetSfxState();
  machine::Load("");  // the current folder is the host's
  struct Case {
    std::string path;
    const char* hostName;
  } cases[] = {{dosForm, "made by dos.txt"}, {t / "made by host.txt", "made by host.txt"}, {"relative.txt", "relative.txt"}};
  for (const auto& k : cases) {
    FileHandle h = FileOpen(k.path.c_str(), OPEN_CREATE_OUTPUT);
    EXPECT_GE(h, 0) << k.path;
    EXPECT_EQ(FileWrite(h, "x", 1), 1);
    EXPECT_EQ(FileClose(h), 0);
    EXPECT_EQ(t.Read(k.hostName), "x") << k.path;
    EXPECT_EQ(FindEntry(k.path.c_str()), 0) << k.path;
  }
  ASSERT_EQ(chdir(saved), 0);
  ResetSfxState();
  dos::ResetDos();
}
