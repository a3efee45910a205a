// The buffering over real files of the DOS stand-in: refill sizes, read
// errors, decryption of the input, output blocks with CRC and progress, and
// write failures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "dos/dos_fixture.h"
#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "kernel/heap_control.h"
#include "run/run.h"
#include "screen/screen.h"
#include "support/fresh_program.h"
#include "support/zip_writer.h"

namespace {

// Scans the transcript from its end, so the most recent box wins; with no box at all it returns an
// empty string, and the find checks on it then fail.
std::string LastBox() {
  const auto& lines = screen::TranscriptLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->find("{\"event\":\"box\"") == 0) return *it;
  return "";
}

// The fixed seed makes each size and seed give the same bytes on every run; each character keeps
// only the low 8 bits of a draw.
std::string Pattern(size_t size, unsigned seed = 3) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Counts trace entries equal to 0x3F, the DOS read-from-handle function;
// RefillsTakeAtMost2048Bytes takes each one as one refill.
size_t Reads(const std::vector<WORD>& trace) { return static_cast<size_t>(std::count(trace.begin(), trace.end(), 0x3F)); }

// Words in random order: Huffman-coded blocks with matches, never stored ones.
std::string Words(size_t size) {
  // A space follows most words and a newline about one time in nine (when the draw is divisible by
  // 9); resize cuts the last word so the length is exact.
  static const char* const words[] = {"Datei", "entpackt", "the", "archive", "Verzeichnis", "und", "Diskette", "a"};
  std::mt19937 rng(5);
  std::string s;
  while (s.size() < size) s += std::string(words[rng() % 8]) + (rng() % 9 ? " " : "\n");
  s.resize(size);
  return s;
}

// Each test gets a fresh Win95 machine whose C: drive is the temporary folder. TearDown stops the
// trace, frees the message table and resets the state and the local heap, so no test sees
// another's leftovers.
class ArchiveIo : public ::testing::Test {
 protected:
  dostest::TempFolder c;
  void SetUp() override {
    sfxtest::FreshMachine(dostest::Profile(dostest::Windows::Win95, c.path));
    sfxtest::StartedProgram();
    // The failure boxes name the module, and ArchiveEndingInsideTheDataIsAReadError looks for this
    // name.
    lstrcpy(Sfx.ModulePath, "C:\\SETUP.EXE");
  }
  void TearDown() override {
    dos::StopTrace();
    dos::ResetDos();
    if (Sfx.MessageTable) GlobalFree(GlobalHandle(Sfx.MessageTable));
    ResetSfxState();
    kernel::ResetLocalHeap();
  }
  // The archive holds `bytes`; the entry's data is `compressed` bytes from its start.
  void OpenArchive(const std::string& bytes, DWORD compressed) {
    c.Write("ARCHIVE.ZIP", bytes);
    Sfx.ArchiveHandle = FileOpen("C:\\ARCHIVE.ZIP", OPEN_READ);
    ASSERT_GE(Sfx.ArchiveHandle, 0);
    Sfx.CurrentHeader.CompressedSize = compressed;
    // No bytes buffered, so the first NextInputByte has to refill from the file.
    Sfx.InputCount = 0;
  }
  std::string ReadAll() {
    std::string out;
    WORD byte = 0;
    while (NextInputByte(byte) == 8) out.push_back(static_cast<char>(byte));
    return out;
  }
};

TEST_F(ArchiveIo, RefillsTakeAtMost2048Bytes) {
  // One full buffer, one byte over, and a partial third: (2048 + 2047) / 2048 = 1, 2049 needs 2,
  // and (5000 + 2047) / 2048 = 3 reads.
  for (size_t size : {size_t{2048}, size_t{2049}, size_t{5000}}) {
    std::string data = Pattern(size);
    // The trailing bytes lie past CompressedSize and must not appear in what ReadAll returns.
    OpenArchive(data + "trailing bytes of the archive", static_cast<DWORD>(size));
    dos::StartTrace();
    EXPECT_EQ(ReadAll(), data);
    WORD byte = 0;
    EXPECT_EQ(NextInputByte(byte), 0) << "the end stays";
    dos::StopTrace();
    EXPECT_EQ(Reads(dos::Trace()), (size + 2047) / 2048) << size;
    FileClose(Sfx.ArchiveHandle);
  }
}

TEST_F(ArchiveIo, EncryptedInputIsDecryptedAsItIsRead) {
  // 2060 bytes less the 12 of the encryption header: one refill of 2048.
  std::string plain = Pattern(2048, 9), cipher = plain;
  InitKeys("geheim");
  // Encrypts with the same key schedule: each cipher byte is the plain byte XOR DecryptByte, and
  // the keys advance on the plain byte, which decryption has to reproduce.
  for (auto& ch : cipher) {
    BYTE p = static_cast<BYTE>(ch);
    ch = static_cast<char>(p ^ DecryptByte());
    UpdateKeys(p);
  }
  OpenArchive(cipher, 2048);
  Sfx.EntryEncrypted = 1;
  // The keys are set afresh because the encryption loop left them advanced by 2048 bytes.
  InitKeys("geheim");
  dos::StartTrace();
  EXPECT_EQ(ReadAll(), plain);
  dos::StopTrace();
  EXPECT_EQ(Reads(dos::Trace()), 1u);
}

TEST_F(ArchiveIo, ArchiveEndingInsideTheDataIsAReadError) {
  // 3000 bytes promised but 2500 present: the first refill gets 2048, the second only 452 of the
  // 952 it asks for.
  OpenArchive(Pattern(2500), 3000);
  // OK answers the error box, after which the read aborts with ABORT_FAILED.
  screen::UseScript("answer IDOK\n");
  try {
    ReadAll();
    FAIL() << "the short read was accepted";
  } catch (const AbortSignal& signal) {
    EXPECT_EQ(signal.code, ABORT_FAILED);
  }
  std::string box = LastBox();
  EXPECT_NE(box.find("SETUP.EXE"), std::string::npos) << box;
  EXPECT_NE(box.find("<2>"), std::string::npos) << box;
}

TEST_F(ArchiveIo, OutputBlocksCarryCrcAndProgress) {
  Sfx.OutputHandle = FileOpen("C:\\OUT.BIN", OPEN_CREATE_OUTPUT);
  ASSERT_GE(Sfx.OutputHandle, 0);
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.OutputCount = 0;
  // The CRC starts at all ones; the final check inverts it to compare with zlib's finished crc32.
  Sfx.RunningCrc = 0xFFFFFFFF;
  std::string data = Pattern(70000, 4);
  dos::StartTrace();
  size_t at = 0;
  while (at < data.size()) {
    // Windows of at most 32768 bytes: 32768, 32768 and then 4464, for 70000 in all.
    size_t n = std::min<size_t>(data.size() - at, 32768);
    std::memcpy(Sfx.SlideWindow, data.data() + at, n);
    FlushWindow(static_cast<WORD>(n));
    at += n;
  }
  // Progress counts whole blocks only; the meter moved once, at 65536 bytes.
  EXPECT_EQ(Sfx.BytesDone, 34u * 2048);
  // 70000 bytes fill 34 blocks of 2048 (69632) and leave 368 buffered; the meter value stops at 32
  // blocks, 65536 bytes.
  EXPECT_EQ(Sfx.BytesShown, 32u * 2048);
  // FlushRest writes the 368 leftover bytes as the 35th write and, as the next check shows, adds
  // nothing to BytesDone.
  FlushRest();
  dos::StopTrace();
  EXPECT_EQ(std::count(dos::Trace().begin(), dos::Trace().end(), 0x40), 35) << "34 blocks and the rest";
  EXPECT_EQ(Sfx.BytesDone, 34u * 2048);
  FileClose(Sfx.OutputHandle);
  std::string written = c.Read("OUT.BIN");
  ASSERT_EQ(written.size(), data.size());
  EXPECT_TRUE(written == data) << "first difference at "
                               << std::mismatch(written.begin(), written.end(), data.begin()).first - written.begin();
  // RunningCrc holds the value before the final inversion, so it is inverted here to match zlib's
  // crc32 of the whole data.
  EXPECT_EQ(~Sfx.RunningCrc, static_cast<DWORD>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                     static_cast<uInt>(data.size()))));
}

TEST_F(ArchiveIo, FailedWriteNamesTheFile) {
  Sfx.OutputHandle = FileOpen("C:\\OUT.BIN", OPEN_CREATE_OUTPUT);
  FileClose(Sfx.OutputHandle);  // writes to a closed handle fail
  lstrcpy(Sfx.EntryPathAnsi, "C:\\ZIEL\\BRIEF.TXT");
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.OutputCount = 0;
  // 100 bytes stay below one 2048-byte block, so FlushWindow writes nothing and the failure only
  // appears in FlushRest.
  std::memset(Sfx.SlideWindow, 'x', 100);
  FlushWindow(100);
  screen::UseScript("answer IDOK\n");
  EXPECT_THROW(FlushRest(), AbortSignal);
  std::string box = LastBox();
  // The backslashes are doubled because the transcript line is JSON, which escapes each backslash.
  EXPECT_NE(box.find("Fehler beim Schreiben von C:\\\\ZIEL\\\\BRIEF.TXT"), std::string::npos) << box;
}

TEST_F(ArchiveIo, AbortInsideADeflatedEntryFreesTheBlockTables) {
  // The abort unwinds through the block being decoded; the local heap holds
  // afterwards exactly what it held before the entry.
  struct Case {
    const char* name;
    int strategy;
    bool readError;  // else the output file cannot be written
  };
  // Text of repeated words compresses well, so the entry decodes through many Huffman blocks and
  // the abort lands in the middle of the stream.
  const std::string data = Words(200000);
  for (const Case& k : {Case{"dynamic codes, read error", Z_DEFAULT_STRATEGY, true},
                        Case{"fixed codes, read error", Z_FIXED, true},
                        Case{"dynamic codes, write error", Z_DEFAULT_STRATEGY, false},
                        Case{"fixed codes, write error", Z_FIXED, false}}) {
    SCOPED_TRACE(k.name);
    const std::string compressed = ziptest::Deflate(data, 6, k.strategy);
    // Over 8000 compressed bytes means several 2048-byte refills, so even the half kept for the
    // read error lies past the first refill.
    ASSERT_GT(compressed.size(), 8000u);
    // Heap use is taken before the entry opens and compared after the abort, so any block table
    // the decoder leaves behind shows as a difference.
    const uint32_t bytesBefore = kernel::LocalHeapBytesInUse();
    const size_t blocksBefore = kernel::LocalHeapBlocksInUse();
    // Half the stream in the file while CompressedSize claims all of it gives a short read
    // mid-entry; the write case keeps the whole stream and fails at a flush instead.
    OpenArchive(k.readError ? compressed.substr(0, compressed.size() / 2) : compressed,
                static_cast<DWORD>(compressed.size()));
    Sfx.OutputHandle = FileOpen("C:\\OUT.BIN", OPEN_CREATE_OUTPUT);
    ASSERT_GE(Sfx.OutputHandle, 0);
    if (!k.readError) FileClose(Sfx.OutputHandle);  // writes to a closed handle fail
    lstrcpy(Sfx.EntryPathAnsi, "C:\\OUT.BIN");
    Sfx.OutputCursor = Sfx.OutputBuffer;
    Sfx.OutputCount = 0;
    Sfx.RunningCrc = 0xFFFFFFFF;
    screen::UseScript("answer IDOK\n");
    EXPECT_THROW(Inflate(), AbortSignal);
    EXPECT_NE(LastBox().find(k.readError ? "<2>" : "Fehler beim Schreiben"), std::string::npos) << LastBox();
    EXPECT_EQ(kernel::LocalHeapBlocksInUse(), blocksBefore);
    EXPECT_EQ(kernel::LocalHeapBytesInUse(), bytesBefore);
    // The read case left the output handle open, so it is closed here; the write case closed it
    // before decoding.
    if (k.readError) FileClose(Sfx.OutputHandle);
    FileClose(Sfx.ArchiveHandle);
  }
}

}  // namespace
