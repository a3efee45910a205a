// DecodeMessageTable: the exact bytes of the decoded table, the guards, and
// the refusal of streams that decode to more than the table holds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/heap_control.h"
#include "run/message_table.h"
#include "run/run.h"
#include "screen/screen.h"

namespace {

std::vector<BYTE> InflateRaw(const BYTE* data, UINT size) {
  std::vector<BYTE> out(8192);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<BYTE*>(data);
  z.avail_in = size;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

std::vector<BYTE> DeflateRaw(const std::string& text) {
  std::vector<BYTE> out(text.size() + 64);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

class MessageTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSfxState();
    kernel::ResetLocalHeap();
    kernel::ResetGlobalHeap();
    Sfx.SlideWindow = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, SLIDE_WINDOW_BYTES));
    ASSERT_NE(Sfx.SlideWindow, nullptr);
  }
  void TearDown() override { ResetSfxState(); }

  // Decodes stream and expects the header-invalid refusal.
  void ExpectRefused(const std::vector<BYTE>& stream) {
    screen::UseScript("answer IDOK\n");
    try {
      DecodeMessageStream(stream.data(), static_cast<UINT>(stream.size()));
      ADD_FAILURE() << "stream of " << stream.size() << " bytes accepted";
    } catch (const AbortSignal& signal) {
      EXPECT_EQ(signal.code, ABORT_FAILED);
    }
    EXPECT_EQ(Sfx.MessageTable, nullptr);
    EXPECT_EQ(Sfx.MemoryMode, 0);
    // The decoding blocks are released (the inflater's own tables are not:
    // the program ends after this refusal).
    EXPECT_EQ(Sfx.MemoryInputBlock, nullptr);
    EXPECT_EQ(Sfx.MemoryOutputBlock, nullptr);
    ASSERT_FALSE(screen::TranscriptLines().empty());
    EXPECT_NE(screen::TranscriptLines().back().find("Dateikopf ung"), std::string::npos)
        << screen::TranscriptLines().back();
  }
};

TEST_F(MessageTableTest, MessagesAreAnsiTheTemplateIsUnchanged) {
  size_t blocksBefore = kernel::LocalHeapBlocksInUse();
  DecodeMessageTable();
  ASSERT_NE(Sfx.MessageTable, nullptr);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), blocksBefore);  // both decoding blocks freed
  EXPECT_EQ(Sfx.MemoryInputBlock, nullptr);
  EXPECT_EQ(Sfx.MemoryOutputBlock, nullptr);
  EXPECT_EQ(Sfx.MemoryMode, 0);

  // The expected table: the stream as zlib decodes it, the five German
  // letters of the messages moved from code page 850 to 1252.
  std::vector<BYTE> expected = InflateRaw(MessageStream, MessageStreamSize);
  ASSERT_EQ(expected.size(), 4803u);
  for (size_t i = 0; i < TemplateOffset; ++i) {
    switch (expected[i]) {
      case 0x84: expected[i] = 0xE4; break;
      case 0x94: expected[i] = 0xF6; break;
      case 0x81: expected[i] = 0xFC; break;
      case 0x9A: expected[i] = 0xDC; break;
      case 0xE1: expected[i] = 0xDF; break;
    }
  }
  expected.resize(6394, 0);
  expected.push_back(0xDE);
  expected.push_back(0xAD);
  const BYTE* table = reinterpret_cast<const BYTE*>(Sfx.MessageTable);
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(table[i], expected[i]) << "byte " << i;

  EXPECT_STREQ(GetMessageText(MSG_FILE_EXISTS), "Datei %s ist bereits vorhanden. \xDC" "berschreiben ?");
  EXPECT_STREQ(GetMessageText(MSG_NAME_TOO_LONG),
               "Im Archiv sind Dateinamen l\xE4nger als unter Windows\nerlaubt ist. Korvex Self-Extractor konnte "
               "das\nZip-Archiv nicht bearbeiten.");
  EXPECT_STREQ(GetMessageText(MSG_UNSUPPORTED_METHOD), "Nicht unterst\xFCtzte Kompressionsmethode");
  EXPECT_EQ(GetMessageText(MSG_MAIN_DIALOG_TEMPLATE), Sfx.MessageTable + TemplateOffset);
  std::string templateBytes(GetMessageText(MSG_MAIN_DIALOG_TEMPLATE), 388);
  EXPECT_NE(templateBytes.find("Dateien ohne &Nachfrage \xDC" "berschreiben"), std::string::npos);
  EXPECT_NE(templateBytes.find("Sch&lie\xDF" "en"), std::string::npos);
}

TEST_F(MessageTableTest, StreamsUpToTheGuardsAreTakenLongerOnesRefused) {
  std::vector<BYTE> fits = DeflateRaw(std::string(6394, 'A'));
  DecodeMessageStream(fits.data(), static_cast<UINT>(fits.size()));
  EXPECT_EQ(std::string(Sfx.MessageTable, 6394), std::string(6394, 'A'));
  EXPECT_EQ(static_cast<BYTE>(Sfx.MessageTable[6394]), 0xDE);
  Sfx.MessageTable = nullptr;

  ExpectRefused(DeflateRaw(std::string(6395, 'A')));  // reaches the first guard
  ExpectRefused(DeflateRaw(std::string(6396, 'A')));  // fills the block exactly
}

TEST_F(MessageTableTest, OutputNeverRunsPastTheBlock) {
  // The local heap behind the output block keeps its bytes: the writes stop
  // at the block's end. (Under AddressSanitizer free space cannot be touched
  // at all, and any write past the block is reported by the sanitizer.)
  if (KX_LOCAL_HEAP_GUARDS) {
    ExpectRefused(DeflateRaw(std::string(40000, 'B')));
    return;
  }
  std::memset(kernel::LocalSegment + 40000, 0x5A, 20000);
  ExpectRefused(DeflateRaw(std::string(40000, 'B')));
  for (size_t i = 40000; i < 60000; ++i) {
    BYTE b = kernel::LocalSegment[i];
    if (b != 0x5A && b != 0) FAIL() << "local heap byte " << i << " overwritten";
  }
}

TEST_F(MessageTableTest, BlocksThatCannotBeAllocatedAreRefused) {
  // Without the sliding window: only the decoding blocks compete for the heap.
  for (uint32_t heap : {1000u, 4000u}) {
    SCOPED_TRACE(heap);
    ResetSfxState();
    kernel::ResetLocalHeap(heap);
    ExpectRefused(std::vector<BYTE>(MessageStream, MessageStream + MessageStreamSize));
    EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
  }
}

}  // namespace
