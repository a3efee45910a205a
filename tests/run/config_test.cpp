// The self-check over the prefix, the end record check and the settings tail,
// read from real files through the DOS file services.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "kernel/heap_control.h"
#include "machine/machine.h"
#include "message_table_fixture.h"
#include "run/run.h"
#include "screen/screen.h"

namespace {

namespace fs = std::filesystem;

// Built with its byte count, so the string holds every signature byte even if one of them is NUL.
const std::string Signature(ConfigSignature, ConfigSignatureBytes);

// The expected check value: CRC-32 over the prefix with the 4-byte field right after the 8-byte
// signature zeroed. The prefix is taken by value so the caller's bytes stay as they are.
uint32_t CrcWithFieldZero(std::string prefix, size_t recordAt) {
  std::memset(prefix.data() + recordAt + 8, 0, 4);
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(prefix.data()), prefix.size()));
}

// Repeatable pseudo-random bytes: each step is a linear congruential update that wraps at 2^32,
// and its top byte becomes the next character, so the same seed always gives the same file.
std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  return s;
}

class ConfigTest : public ::testing::Test {
 protected:
  // The CRC table must be built before any self-check runs. Each test gets its own temporary
  // folder from mkdtemp, and Sfx points at title and info buffers of 65 and 512 bytes, the sizes
  // whose limits TailLimits probes.
  void SetUp() override {
    ResetSfxState();
    kernel::ResetLocalHeap();
    machine::Load("");
    BuildCrcTable();
    char name[] = "/tmp/kxconfig-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    table_ = ZlibMessageTable();
    Sfx.MessageTable = table_.data();
    Sfx.CustomTitle = customTitle_;
    Sfx.InfoText = infoText_;
    saved_ = Config();
  }
  void TearDown() override {
    // The handle is closed before the folder is removed. Then the four record fields the tests
    // change are written back from the copy taken in SetUp, so later tests see the record as it
    // was.
    if (Sfx.ArchiveHandle) FileClose(Sfx.ArchiveHandle);
    SfxConfigRecord.ZipStart = saved_.ZipStart;
    SfxConfigRecord.TailStart = saved_.TailStart;
    SfxConfigRecord.EndRecordOffset = saved_.EndRecordOffset;
    SfxConfigRecord.Flags = saved_.Flags;
    ResetSfxState();
    fs::remove_all(dir_);
  }

  // Replaces own.exe with bytes and opens it for reading as Sfx.ArchiveHandle, the handle the
  // checks read from. An earlier handle is closed first so only one copy is ever open.
  void Open(const std::string& bytes) {
    if (Sfx.ArchiveHandle) FileClose(Sfx.ArchiveHandle);
    std::string path = (dir_ / "own.exe").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Sfx.ArchiveHandle = FileOpen(path.c_str(), OPEN_READ);
    ASSERT_GT(Sfx.ArchiveHandle, 0);
  }

  // Runs step and reports whether it was refused (an abort with code 2 and an error box).
  template <typename Step>
  bool Refused(Step step) {
    // The error box is answered with IDOK so the refusal path can reach its abort without a user.
    screen::UseScript("answer IDOK\n");
    try {
      step();
    } catch (const AbortSignal& signal) {
      EXPECT_EQ(signal.code, ABORT_FAILED);
      return true;
    }
    return false;
  }
  // The last transcript line, which after a refusal is the text of its error box; empty if nothing
  // was shown.
  std::string LastBox() {
    const auto& lines = screen::TranscriptLines();
    return lines.empty() ? "" : lines.back();
  }

  fs::path dir_;
  std::vector<char> table_;
  char customTitle_[65] = "";
  char infoText_[512] = "";
  SfxConfig saved_;
};

// --- Self-check

TEST_F(ConfigTest, SelfCheckCoversEveryBytePrefixInPieces) {
  // Only the signature is filled in; the check looks for these 8 bytes in the file.
  SfxConfig config{};
  std::memcpy(config.Signature, Signature.data(), 8);
  // A prefix far beyond 64 KB; the record straddles two read pieces, so that
  // the signature search and the zeroed field cross a piece boundary.
  for (size_t recordAt : {size_t{8190}, size_t{8185}, size_t{70000}, size_t{0}}) {
    SCOPED_TRACE(recordAt);
    std::string prefix = Noise(150000, 1);
    prefix.replace(recordAt, 8, Signature);
    std::string file = prefix + "PK\x03\x04 the archive";
    // The CRC is computed with the field zeroed and then stored into that same field, so the check
    // passes only if it zeroes the field before summing.
    uint32_t crc = CrcWithFieldZero(prefix, recordAt);
    // Whatever the stored field holds, it counts as zero.
    std::memcpy(file.data() + recordAt + 8, &crc, 4);
    Open(file);
    EXPECT_FALSE(Refused([&] { CheckSelfCrc(&config, crc, static_cast<DWORD>(prefix.size())); }));
    EXPECT_EQ(Sfx.RunningCrc, crc);

    // Damage goes to the first byte, the last signature byte, the byte right behind the 4-byte
    // field and the last prefix byte. Each flip of bit 0x20 must be refused with the
    // header-invalid box; with recordAt 0 the first two flips both hit the signature.
    for (size_t changed : {size_t{0}, recordAt + 7, recordAt + 12, prefix.size() - 1}) {
      std::string damaged = file;
      damaged[changed] ^= 0x20;
      Open(damaged);
      EXPECT_TRUE(Refused([&] { CheckSelfCrc(&config, crc, static_cast<DWORD>(prefix.size())); })) << changed;
      EXPECT_NE(LastBox().find("Dateikopf ung"), std::string::npos) << LastBox();
    }
    // A byte after the prefix is outside the check, so changing the archive part must still pass.
    std::string archiveChanged = file;
    archiveChanged[prefix.size() + 3] ^= 0x20;
    Open(archiveChanged);
    EXPECT_FALSE(Refused([&] { CheckSelfCrc(&config, crc, static_cast<DWORD>(prefix.size())); }));
  }
}

// With two signatures, only the CRC that zeroes the field behind the first one passes, so the
// search stops at the earliest match.
TEST_F(ConfigTest, TheEarliestSignatureIsTheRecord) {
  SfxConfig config{};
  std::memcpy(config.Signature, Signature.data(), 8);
  std::string prefix = Noise(20000, 2);
  prefix.replace(1000, 8, Signature);
  prefix.replace(15000, 8, Signature);
  Open(prefix);
  EXPECT_FALSE(Refused([&] { CheckSelfCrc(&config, CrcWithFieldZero(prefix, 1000), 20000); }));
  EXPECT_TRUE(Refused([&] { CheckSelfCrc(&config, CrcWithFieldZero(prefix, 15000), 20000); }));
}

TEST_F(ConfigTest, SelfCheckRefusals) {
  SfxConfig config{};
  std::memcpy(config.Signature, Signature.data(), 8);
  std::string prefix = Noise(5000, 3);
  Open(prefix);
  uint32_t crc = CrcWithFieldZero(prefix, 0);
  // Three inputs are refused: a prefix with no signature, a length of 0, and a length one past the
  // end of the file. Only the exact length of 5000 passes, and it must leave no heap block behind.
  EXPECT_TRUE(Refused([&] { CheckSelfCrc(&config, crc, 5000); })) << "no signature";
  prefix.replace(100, 8, Signature);
  Open(prefix);
  crc = CrcWithFieldZero(prefix, 100);
  EXPECT_TRUE(Refused([&] { CheckSelfCrc(&config, crc, 0); })) << "length 0";
  EXPECT_TRUE(Refused([&] { CheckSelfCrc(&config, crc, 5001); })) << "file shorter than ZipStart";
  EXPECT_FALSE(Refused([&] { CheckSelfCrc(&config, crc, 5000); }));
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
}

// --- End record

TEST_F(ConfigTest, EndRecordMustBeWhereTheRecordSays) {
  // The 14-byte file has "PK\x05\x06" at offset 4, so only 4 passes. Offsets 3 and 5 miss it by
  // one byte, 12 lands on "rest", and 100000 lies far past the end.
  Open("xxxxPK\x05\x06rest");
  SfxConfigRecord.EndRecordOffset = 4;
  EXPECT_FALSE(Refused([] { CheckEndRecord(); }));
  for (DWORD offset : {DWORD{3}, DWORD{5}, DWORD{12}, DWORD{100000}}) {
    SfxConfigRecord.EndRecordOffset = offset;
    EXPECT_TRUE(Refused([] { CheckEndRecord(); })) << offset;
    EXPECT_NE(LastBox().find("ZIP ist besch"), std::string::npos) << LastBox();
  }
}

// --- Settings tail

struct TailCase {
  // what names the case in traces, and tail is placed right behind a 2-byte "MZ" start. refused
  // tells whether ReadSettingsTail must abort.
  const char* what;
  std::string tail;
  BYTE flags;
  bool refused;
};

TEST_F(ConfigTest, TailStringsGoToTheirFields) {
  std::string program = Noise(70000, 4);  // tail offsets beyond 64 KB
  // Five NUL-terminated strings, 53 bytes in all: the folder, an unused second string, the
  // start-up prompt, the title and the info text.
  std::string tail = std::string(".\\\0unused\0Weiter?\0Titel\0-standard -lg -d* -overwrite\0", 53);
  Open(program + tail + "PK\x03\x04");
  // TailStart lies beyond 64 KB and ZipStart right behind the tail, so the tail is exactly the
  // bytes between them.
  SfxConfigRecord.TailStart = 70000;
  SfxConfigRecord.ZipStart = static_cast<DWORD>(70000 + tail.size());
  SfxConfigRecord.Flags = FLAGS_CUSTOM_TITLE;
  EXPECT_FALSE(Refused([] { ReadSettingsTail(); }));
  EXPECT_STREQ(Sfx.TargetFolder, ".\\");
  ASSERT_NE(Sfx.StartupPrompt, nullptr);
  EXPECT_STREQ(Sfx.StartupPrompt, "Weiter?");
  EXPECT_STREQ(Sfx.CustomTitle, "Titel");
  EXPECT_STREQ(Sfx.InfoText, "-standard -lg -d* -overwrite");
}

// An empty prompt leaves StartupPrompt null. Without FLAGS_CUSTOM_TITLE the title string is
// skipped, even though the tail holds one.
TEST_F(ConfigTest, TailWithoutTitleFlagOrPrompt) {
  std::string tail = std::string("C:\\X\0\0\0Titel\0\0", 14);
  Open("MZ" + tail);
  SfxConfigRecord.TailStart = 2;
  SfxConfigRecord.ZipStart = static_cast<DWORD>(2 + tail.size());
  SfxConfigRecord.Flags = 0;
  EXPECT_FALSE(Refused([] { ReadSettingsTail(); }));
  EXPECT_STREQ(Sfx.TargetFolder, "C:\\X");
  EXPECT_EQ(Sfx.StartupPrompt, nullptr);
  EXPECT_STREQ(Sfx.CustomTitle, "");
  EXPECT_STREQ(Sfx.InfoText, "");

  SfxConfigRecord.TailStart = 0;  // no tail: nothing is read
  std::strcpy(Sfx.TargetFolder, "keep");
  EXPECT_FALSE(Refused([] { ReadSettingsTail(); }));
  EXPECT_STREQ(Sfx.TargetFolder, "keep");
}

TEST_F(ConfigTest, TailLimits) {
  // Builds the five strings with the second one empty; the result is the four lengths plus 5 NULs
  // long.
  auto tail = [](size_t folder, size_t prompt, size_t title, size_t info) {
    return std::string(folder, 'f') + '\0' + '\0' + std::string(prompt, 'p') + '\0' + std::string(title, 't') +
           '\0' + std::string(info, 'i') + '\0';
  };
  // Each single-string limit is probed at its edge: folder 261, prompt 513, title 64 and info 511
  // characters. The whole tail is bounded too: 261+479+0+511+5 = 1256 bytes pass, and one more
  // prompt character is refused although every string is within its own limit. A tail whose last
  // NUL is cut off (tail(0,0,0,5) is 10 bytes, cut to 9) is refused, and so is a tail that ends
  // after four strings.
  const TailCase cases[] = {
      {"longest folder", tail(261, 0, 0, 0), 0, false},
      {"folder too long", tail(262, 0, 0, 0), 0, true},
      {"longest prompt", tail(0, 513, 0, 0), 0, false},
      {"prompt too long", tail(0, 514, 0, 0), 0, true},
      {"longest title", tail(0, 0, 64, 0), FLAGS_CUSTOM_TITLE, false},
      {"title too long", tail(0, 0, 65, 0), FLAGS_CUSTOM_TITLE, true},
      {"longest info", tail(0, 0, 0, 511), 0, false},
      {"info too long", tail(0, 0, 0, 512), 0, true},
      {"second string too long", std::string("\0", 1) + std::string(100, 'u') + std::string("\0\0\0\0", 4), 0, true},
      {"tail of 1256 bytes", tail(261, 479, 0, 511), 0, false},
      {"tail of 1257 bytes", tail(261, 480, 0, 511), 0, true},
      {"last string without NUL", tail(0, 0, 0, 5).substr(0, 9), 0, true},
      {"four strings only", std::string("a\0b\0c\0d\0", 8), 0, true},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins from a fresh state and heap, since a refused read may leave blocks or
    // fields behind. The title and info buffers are pointed to again after the reset, and the
    // folder is set to "unchanged" so any partial write shows.
    ResetSfxState();
    kernel::ResetLocalHeap();
    Sfx.MessageTable = table_.data();
    Sfx.CustomTitle = customTitle_;
    Sfx.InfoText = infoText_;
    std::strcpy(Sfx.TargetFolder, "unchanged");
    Open("MZ" + c.tail + "PK");
    SfxConfigRecord.TailStart = 2;
    SfxConfigRecord.ZipStart = static_cast<DWORD>(2 + c.tail.size());
    SfxConfigRecord.Flags = c.flags;
    EXPECT_EQ(Refused([] { ReadSettingsTail(); }), c.refused);
    // A refused tail must leave neither a changed folder nor a prompt block behind.
    if (c.refused) {
      EXPECT_STREQ(Sfx.TargetFolder, "unchanged");
      EXPECT_EQ(Sfx.StartupPrompt, nullptr);
    }
  }
}

TEST_F(ConfigTest, PromptBlockThatCannotBeAllocatedIsRefused) {
  std::string tail = std::string("\0\0Weiter?\0\0\0", 12);
  Open("MZ" + tail);
  SfxConfigRecord.TailStart = 2;
  SfxConfigRecord.ZipStart = static_cast<DWORD>(2 + tail.size());
  kernel::ResetLocalHeap(400);  // less than the 514-byte prompt block
  EXPECT_TRUE(Refused([] { ReadSettingsTail(); }));
  EXPECT_EQ(Sfx.StartupPrompt, nullptr);
}

TEST_F(ConfigTest, TailCutShortIsRefused) {
  std::string tail = std::string("a\0\0\0\0", 5);
  Open("MZ" + tail);
  SfxConfigRecord.TailStart = 2;
  SfxConfigRecord.ZipStart = 2 + 5 + 10;  // the file ends before ZipStart
  EXPECT_TRUE(Refused([] { ReadSettingsTail(); }));
  SfxConfigRecord.TailStart = 20;  // behind ZipStart
  EXPECT_TRUE(Refused([] { ReadSettingsTail(); }));
}

}  // namespace
