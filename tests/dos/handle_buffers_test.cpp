// What the program sees of a file read ahead or written behind: the same
// bytes, positions and errors as with every call going to the host.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "dos_fixture.h"

using namespace dostest;

namespace {

// Builds registers positionally. Open puts access straight into BX without the 40h bit that
// LongOpen adds.
class HandleBuffers : public ::testing::Test {
 protected:
  void SetUp() override { machine::Load(Profile(Windows::Win95, c.path)); }
  WORD Open(const char* name, WORD access, WORD action) {
    DosRegisters r{0x716C, static_cast<WORD>(access), 0, action, 0, 0, const_cast<char*>(name), nullptr, true};
    DOS3Call(r);
    EXPECT_FALSE(r.carry) << name;
    return r.ax;
  }
  DosRegisters Io(WORD ax, WORD handle, void* buffer, WORD count) {
    DosRegisters r{ax, handle, count, 0, 0, 0, buffer, nullptr, true};
    DOS3Call(r);
    return r;
  }
  DWORD Seek(WORD handle, BYTE whence, LONG offset) {
    // The offset is split into CX (high word) and DX (low word), and the position comes back
    // joined from DX:AX.
    DosRegisters r{static_cast<WORD>(0x4200 | whence), handle, HIWORD(offset), LOWORD(offset), 0, 0, nullptr, nullptr, true};
    DOS3Call(r);
    EXPECT_FALSE(r.carry);
    return static_cast<DWORD>(r.dx) << 16 | r.ax;
  }
  TempFolder c;
};

// Deterministic bytes: each index times 2654435761, shifted right 13, low byte kept. Neighbouring
// bytes differ, so a read from a shifted position would be caught.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  return data;
}

TEST_F(HandleBuffers, ReadsAndSeeksAcrossBlocks) {
  // 700 KB plus 123 bytes, so the file does not end on a round size.
  const std::string data = Pattern(700 * 1024 + 123);
  c.Write("data.bin", data);
  WORD h = Open("C:\\data.bin", 0, 0x01);
  struct Step {
    BYTE whence;
    LONG offset;
    WORD count;
  } steps[] = {{0, 0, 4},          {1, 0, 2048},       {0, 131070, 10},  // across the first block's end
               {1, -20, 30},       {2, -5, 100},       {2, 10, 10},      // at and past the end
               {0, 400000, 65535}, {1, -65535, 1000}};
  for (const auto& s : steps) {
    DWORD at = Seek(h, s.whence, s.offset);
    std::string got(s.count, '\0');
    DosRegisters r = Io(0x3F00, h, got.data(), s.count);
    ASSERT_FALSE(r.carry);
    // 0 at or past the end, otherwise the count cut to what remains. Example: the seek to end +10
    // reads 0 and leaves the position at size + 10.
    size_t expected = at >= data.size() ? 0 : std::min<size_t>(s.count, data.size() - at);
    EXPECT_EQ(r.ax, expected) << at;
    EXPECT_EQ(got.substr(0, r.ax), data.substr(std::min<size_t>(at, data.size()), r.ax)) << at;
    EXPECT_EQ(Seek(h, 1, 0), at + r.ax) << "the position follows what was read";
  }
  EXPECT_EQ(Seek(h, 2, 0), data.size());
  Seek(h, 0, 0);
  // CX:DX FFFF:FFFF is -1 relative to position 0, before the start, so carry is set.
  DosRegisters before{0x4201, h, 0xFFFF, 0xFFFF, 0, 0, nullptr, nullptr, true};
  DOS3Call(before);
  EXPECT_TRUE(before.carry) << "before the start of the file";
  Io(0x3E00, h, nullptr, 0);
}

// Writes the 900 KB file in 2048-byte pieces. The reported position, a read-back at 300000, the
// time set after the last write and the closed file must all match what was written. The allocated
// blocks may exceed the size by at most 4096 bytes.
TEST_F(HandleBuffers, WritesBehindLandWithTheirTimeAndNoReservationLeft) {
  const std::string data = Pattern(900 * 1024 + 77);
  WORD h = Open("C:\\out.bin", 2, 0x12);
  for (size_t at = 0; at < data.size(); at += 2048) {
    WORD n = static_cast<WORD>(std::min<size_t>(2048, data.size() - at));
    ASSERT_EQ(Io(0x4000, h, const_cast<char*>(data.data() + at), n).ax, n);
  }
  EXPECT_EQ(Seek(h, 1, 0), data.size()) << "the position counts what is held";
  // Reading back through the same handle sees what was written.
  Seek(h, 0, 300000);
  char back[16];
  ASSERT_EQ(Io(0x3F00, h, back, sizeof back).ax, sizeof back);
  EXPECT_EQ(std::string(back, sizeof back), data.substr(300000, sizeof back));
  Seek(h, 2, 0);
  DosRegisters time{0x5701, h, 0x6B2A, 0x5A8C, 0, 0, nullptr, nullptr, true};  // 2025-04-12 13:25:20
  DOS3Call(time);
  EXPECT_FALSE(time.carry);
  Io(0x3E00, h, nullptr, 0);
  // EXPECT_TRUE on == keeps a mismatch from printing both large strings.
  EXPECT_TRUE(c.Read("out.bin") == data);
  struct stat st;
  ASSERT_EQ(stat((c / "out.bin").c_str(), &st), 0);
  tm local{};
  local.tm_year = 125, local.tm_mon = 3, local.tm_mday = 12, local.tm_hour = 13, local.tm_min = 25, local.tm_sec = 20;
  local.tm_isdst = -1;
  EXPECT_EQ(st.st_mtime, mktime(&local)) << "the time set last stays";
  EXPECT_LE(static_cast<off_t>(st.st_blocks) * 512, st.st_size + 4096) << "no space reserved past the end";
}

// A file that cannot grow further: the write that meets the limit comes
// back short, and every byte reported as written is in the file.
TEST_F(HandleBuffers, AFullDiskIsReportedAtTheWriteThatMeetsIt) {
  const std::string data = Pattern(1024 * 1024);
  // The host refuses growth past this size. SIGXFSZ is ignored so that crossing the limit makes
  // the write fail instead of ending the process.
  constexpr rlim_t kLimit = 600 * 1024 + 100;
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited{kLimit, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  WORD h = Open("C:\\full.bin", 2, 0x12);
  size_t reported = 0;
  bool shortWrite = false;
  // Stops at the first write that sets carry or writes fewer than 2048 bytes; reported adds up
  // successful counts only.
  for (size_t at = 0; at < data.size() && !shortWrite; at += 2048) {
    DosRegisters r = Io(0x4000, h, const_cast<char*>(data.data() + at), 2048);
    reported += r.carry ? 0 : r.ax;
    shortWrite = r.carry || r.ax < 2048;
  }
  Io(0x3E00, h, nullptr, 0);
  // Limits and handler are restored before the checks, so a failed expectation cannot leave them
  // in place.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(shortWrite);
  // 614400 bytes come from 300 full writes, and the 301st write reports the last 100, so reported
  // equals kLimit exactly.
  EXPECT_EQ(reported, kLimit);
  EXPECT_TRUE(c.Read("full.bin") == data.substr(0, reported));
}

}  // namespace

namespace {

// File times set through 5701h are the local times mktime gives, on days
// the clocks change too.
TEST(DosFileTimes, LocalTimesAsMktimeGivesThem) {
  // Covers times around the spring and autumn clock changes in a fixed zone. The stored mtime must
  // equal what mktime gives with tm_isdst -1.
  TempFolder c;
  const char* saved = getenv("TZ");
  std::string old = saved ? saved : "";
  // The previous TZ is restored at the end and tzset called again, so later tests see the earlier
  // zone.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  machine::Load(Profile(Windows::Win95, c.path));
  struct Case {
    int year, month, day, hour, minute;
  } cases[] = {{2025, 3, 29, 12, 0}, {2025, 3, 30, 1, 30}, {2025, 3, 30, 2, 30}, {2025, 3, 30, 3, 30},
               {2025, 10, 26, 2, 30}, {2025, 10, 26, 23, 58}, {1999, 12, 31, 23, 59}};
  for (const auto& k : cases) {
    DosRegisters open{0x716C, 2, 0, 0x12, 0, 0, const_cast<char*>("C:\\t.txt"), nullptr, true};
    DOS3Call(open);
    ASSERT_FALSE(open.carry);
    // Seconds stay 0, so the packed time is just hour << 11 | minute << 5.
    WORD time = static_cast<WORD>(k.hour << 11 | k.minute << 5);
    WORD date = static_cast<WORD>((k.year - 1980) << 9 | k.month << 5 | k.day);
    DosRegisters set{0x5701, open.ax, time, date, 0, 0, nullptr, nullptr, true};
    DOS3Call(set);
    DosRegisters close{0x3E00, open.ax, 0, 0, 0, 0, nullptr, nullptr, true};
    DOS3Call(close);
    tm local{};
    local.tm_year = k.year - 1900, local.tm_mon = k.month - 1, local.tm_mday = k.day;
    local.tm_hour = k.hour, local.tm_min = k.minute, local.tm_isdst = -1;
    struct stat st;
    ASSERT_EQ(stat((c / "t.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, mktime(&local)) << k.year << "-" << k.month << "-" << k.day << " " << k.hour << ":" << k.minute;
  }
  if (saved) setenv("TZ", old.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
