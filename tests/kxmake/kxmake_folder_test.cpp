// Finished files packed from folders: what the extractor program makes of
// them on the stand-in, byte-for-byte reproducible builds, DOS times, and
// the entries kxmake refuses to pack silently (links, special files, names
// without a code page 850 form).
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>

#include "bytes.h"
#include "folder_input.h"
#include "support/file_tree.h"
#include "support/program_fixture.h"

namespace sfxtest {
namespace {

namespace fs = std::filesystem;

// 2001-02-03 04:05:06 local time, and a day later: even seconds survive the
// DOS time's two-second steps unchanged.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  // Fields left out stay zero, and tm_isdst = -1 lets mktime decide whether daylight saving
  // applies, so the result is the same local time the builder converts back.
  struct tm t {};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second, t.tm_isdst = -1;
  return mktime(&t);
}

// Both the access and the modification time get the same whole second; the ASSERT only leaves this
// helper, so the calling test goes on.
void SetTime(const fs::path& path, time_t when) {
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// Runs kxmake in the scratch folder, with its output sent to files there; each run overwrites
// out.txt and err.txt, so Output reads only the latest command.
class FolderBuilds : public ProgramFixture {
 protected:
  // Nested folders, an empty folder, a German name, an empty file, and a
  // file deflate cannot shrink.
  fs::path MakeSource() {
    // Every file's time is an even second, so DOS time's two-second steps keep it exact;
    // leer.txt's 23:59:58 is the last such second of 1999.
    fs::path src = dir_ / "src";
    std::string numbers;
    for (int i = 0; i < 20000; ++i) numbers += std::to_string(i) + "\n";
    std::string noise;
    uint32_t x = 7;
    // Each byte is the top byte of a linear congruential step from seed 7, so 70000 bytes deflate
    // cannot shrink; the listing shows them stored.
    for (int i = 0; i < 70000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    Spill(src / "sub/deep/zahlen.txt", numbers);
    Spill(src / "noise.bin", noise);
    Spill(src / "leer.txt", "");
    Spill(src / "Gr\xC3\xBC\xC3\x9F" "e.txt", "Hallo\n");
    fs::create_directories(src / "empty");
    SetTime(src / "sub/deep/zahlen.txt", LocalTime(2001, 2, 3, 4, 5, 6));
    SetTime(src / "noise.bin", LocalTime(2001, 2, 4, 4, 5, 6));
    SetTime(src / "leer.txt", LocalTime(1999, 12, 31, 23, 59, 58));
    SetTime(src / "Gr\xC3\xBC\xC3\x9F" "e.txt", LocalTime(2024, 7, 1, 12, 0, 0));
    return src;
  }

  // Returns the exit status, or -1 if the shell did not exit normally; standard error is read only
  // when err is given.
  int Kxmake(const std::string& args, std::string* err = nullptr) {
    // rfind with position 0 is a starts-with test: list and test read an existing file and take no
    // stub, while builds get the real extractor.
    bool inspect = args.rfind("list ", 0) == 0 || args.rfind("test ", 0) == 0;
    std::string command = Quote(KX_KXMAKE_PATH) + (inspect ? "" : " --stub " + Quote(KX_KXSFX_PATH)) + " " + args + " 2>" +
                          Quote((dir_ / "err.txt").string()) + " >" + Quote((dir_ / "out.txt").string());
    int status = std::system(("cd " + Quote(dir_.string()) + " && " + command).c_str());
    if (err) *err = Slurp(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() { return Slurp(dir_ / "out.txt"); }
};

TEST_F(FolderBuilds, ExtractedTreeEqualsTheFolderInContentsAndTimes) {
  fs::path src = MakeSource();
  std::string err;
  ASSERT_EQ(Kxmake("-o c/SETUP.EXE src/", &err), 0) << err;

  ASSERT_EQ(Kxmake("list c/SETUP.EXE", &err), 0) << err;
  std::string list = Output();
  // 4 files (zahlen.txt, noise.bin, leer.txt and the German name) and 3 folders (sub, sub/deep,
  // empty) make the 7 entries that test reports.
  for (const char* line : {"Stored    70000", "sub/deep/zahlen.txt", "empty/", "Gr\xC3\xBC\xC3\x9F" "e.txt",
                           "2001-02-03 04:05", "4 files, 3 folders"})
    EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
  EXPECT_NE(list.find("Defl"), std::string::npos) << list;
  ASSERT_EQ(Kxmake("test c/SETUP.EXE", &err), 0) << err << Output();
  EXPECT_NE(Output().find("No errors: 7 entries"), std::string::npos) << Output();

  // The extracted tree must match the source in contents and times.
  ProgramRun outcome = RunAuto();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  sfxtest::ExpectSameTree(sfxtest::ReadFileTree(src), sfxtest::ReadFileTree(Out()));
}

TEST_F(FolderBuilds, TwoBuildsGiveTheSameBytes) {
  MakeSource();
  // The second build differs in trailing slash and -q, and renaming noise.bin away and back may
  // change the order the folder is read in.
  ASSERT_EQ(Kxmake("-o one.exe src"), 0);
  // Another order on disk and another walk position must not matter.
  fs::rename(dir_ / "src/noise.bin", dir_ / "src/x");
  fs::rename(dir_ / "src/x", dir_ / "src/noise.bin");
  ASSERT_EQ(Kxmake("-q -o two.exe src/"), 0);
  EXPECT_TRUE(Slurp(dir_ / "one.exe") == Slurp(dir_ / "two.exe"));
  // A finished file written into the folder is not packed into the next one.
  ASSERT_EQ(Kxmake("-o src/setup.exe src"), 0);
  std::string err;
  ASSERT_EQ(Kxmake("-o src/setup.exe src", &err), 0);
  EXPECT_NE(err.find("left out src/setup.exe"), std::string::npos) << err;
  fs::rename(dir_ / "src/setup.exe", dir_ / "three.exe");
  EXPECT_TRUE(Slurp(dir_ / "one.exe") == Slurp(dir_ / "three.exe"));
}

TEST_F(FolderBuilds, EncryptedWithAPasswordFromADescriptor) {
  MakeSource();
  Spill(dir_ / "pw.txt", "geheim\n");
  std::string err;
  // The password arrives on descriptor 3 from pw.txt; the build warns that it is weak and the
  // finished file must not hold it in plain text.
  ASSERT_EQ(Kxmake("--password --password-fd 3 -o c/SETUP.EXE src 3<pw.txt", &err), 0) << err;
  EXPECT_NE(err.find("weak"), std::string::npos) << err;
  EXPECT_EQ(Slurp(dir_ / "c/SETUP.EXE").find("geheim"), std::string::npos);

  EXPECT_EQ(Kxmake("test --password-fd 3 c/SETUP.EXE 3<pw.txt", &err), 0) << err << Output();
  Spill(dir_ / "wrong.txt", "falsch\n");
  // A wrong password makes test fail with status 1.
  EXPECT_EQ(Kxmake("test --password-fd 3 c/SETUP.EXE 3<wrong.txt", &err), 1);
  EXPECT_NE(err.find("the password does not fit"), std::string::npos) << err;
  // With standard input from /dev/null and no descriptor, there is nowhere to read a password, so
  // test fails.
  EXPECT_EQ(Kxmake("test c/SETUP.EXE </dev/null", &err), 1);  // no terminal, no descriptor
  EXPECT_NE(err.find("password"), std::string::npos) << err;

  // The script enters the password in the extractor's dialog before extraction goes on.
  ProgramRun outcome = RunAuto("type 402 geheim\nclick 1\n");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.All();
  sfxtest::ExpectSameTree(sfxtest::ReadFileTree(dir_ / "src"), sfxtest::ReadFileTree(Out()));
}

TEST_F(FolderBuilds, NothingIsLeftOutOrFollowedSilently) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> add;
    const char* options;
    int status;
    const char* message;  // in standard error
  };
  const Case cases[] = {
      {"link refused", [](const fs::path& s) { fs::create_symlink("sub", s / "link"); }, "", 1,
       "src/link is a symbolic link"},
      {"link followed", [](const fs::path& s) { fs::create_symlink("sub", s / "link"); }, "--follow-links", 0, ""},
      {"dangling link followed", [](const fs::path& s) { fs::create_symlink("nowhere", s / "link"); },
       "--follow-links", 1, "src/link is a symbolic link that leads nowhere"},
      {"link loop", [](const fs::path& s) { fs::create_symlink("..", s / "sub/up"); }, "--follow-links", 1,
       "in a circle"},
      {"pipe refused", [](const fs::path& s) { mkfifo((s / "pipe").c_str(), 0600); }, "", 1,
       "src/pipe is a device, pipe or socket"},
      {"pipe skipped", [](const fs::path& s) { mkfifo((s / "pipe").c_str(), 0600); }, "--skip-special", 0,
       "warning: skipped src/pipe"},
      {"euro sign", [](const fs::path& s) { Spill(s / "Preis \xE2\x82\xAC.txt", "1"); }, "", 1,
       "src/Preis \xE2\x82\xAC.txt: the name has no code page 850 form"},
      {"backslash", [](const fs::path& s) { Spill(s / "a\\b.txt", "1"); }, "", 1, "holds a backslash"},
      {"names differing in case", [](const fs::path& s) { Spill(s / "LEER.TXT", "1"); }, "", 1,
       "would both be extracted as"},
      {"name of 201 bytes", [](const fs::path& s) { Spill(s / "sub/deep" / std::string(193, 'n'), "1"); }, "", 1,
       "longer than 200 bytes"},
  };
  // Each case starts from a fresh tree and no old out.exe, so the existence check below sees only
  // this run's output; an empty message always matches.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "src");
    fs::remove(dir_ / "out.exe");
    c.add(MakeSource());
    std::string err;
    EXPECT_EQ(Kxmake(std::string(c.options) + " -o out.exe src", &err), c.status) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // A refused build leaves no finished file behind.
    EXPECT_EQ(fs::exists(dir_ / "out.exe"), c.status == 0);
  }
  // A followed link packs what it points to under the link's name.
  fs::remove_all(dir_ / "src");
  MakeSource();
  fs::create_symlink("sub", dir_ / "src/link");
  ASSERT_EQ(Kxmake("--follow-links -o out.exe src"), 0);
  ASSERT_EQ(Kxmake("list out.exe"), 0);
  EXPECT_NE(Output().find("link/deep/zahlen.txt"), std::string::npos) << Output();
}

// 0xFFFF is the largest count the end record's 16-bit fields hold; one entry more must throw
// KxError rather than wrap.
TEST(EntryCount, MoreThanTheEndRecordCountsIsRefused) {
  ZipArchive archive;
  ZipEntry empty;
  empty.name = "a";
  archive.entries.assign(0xFFFF, empty);
  EXPECT_NO_THROW(WriteZip(archive, "", 0));
  archive.entries.push_back(empty);
  EXPECT_THROW(WriteZip(archive, "", 0), KxError);
}

// Odd seconds round up, which can carry into the next year (23:59:59 on 31 December becomes
// 2002-01-01 00:00:00); times before 1980 clamp to its start, times past the range to 2107-12-31
// 23:59:58.
TEST(DosTimes, RoundedUpToEvenSecondsAndClampedToTheDosRange) {
  struct Case {
    time_t when;
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {LocalTime(2001, 2, 3, 4, 5, 6), 2001, 2, 3, 4, 5, 6},
      {LocalTime(2001, 2, 3, 4, 5, 7), 2001, 2, 3, 4, 5, 8},
      {LocalTime(2001, 12, 31, 23, 59, 59), 2002, 1, 1, 0, 0, 0},
      {LocalTime(1975, 6, 1, 12, 0, 0), 1980, 1, 1, 0, 0, 0},
      {LocalTime(2110, 1, 1, 0, 0, 0), 2107, 12, 31, 23, 59, 58},
  };
  for (const Case& c : cases) {
    // The date is the high half, the time the low half; for example 04:05:06 packs as 4<<11 | 5<<5
    // | 3, seconds stored halved.
    uint32_t stamp = DosDateTime(c.when);
    uint16_t date = static_cast<uint16_t>(stamp >> 16), time = static_cast<uint16_t>(stamp);
    // Date bits: years since 1980 from bit 9, month in bits 5 to 8, day in bits 0 to 4.
    EXPECT_EQ(1980 + (date >> 9), c.year) << c.when;
    EXPECT_EQ((date >> 5) & 15, c.month) << c.when;
    EXPECT_EQ(date & 31, c.day) << c.when;
    EXPECT_EQ(time >> 11, c.hour) << c.when;
    EXPECT_EQ((time >> 5) & 63, c.minute) << c.when;
    EXPECT_EQ((time & 31) * 2, c.second) << c.when;
  }
}

}  // namespace
}  // namespace sfxtest
