// A local heap too small for a decoding table: the error box, the abort, and
// the blocks the failed build had made are freed first.
#include <gtest/gtest.h>

#include "inflate_harness.h"
#include "run/run.h"
#include "screen/screen.h"

namespace {

Bytes FixedBlockStream() {
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  w.FixedLiteral('x');
  w.FixedLiteral(256);
  return w.bytes;
}

std::string LastBox() {
  const auto& lines = screen::TranscriptLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->find("{\"event\":\"box\"") == 0) return *it;
  return "";
}

// Heap room beyond the window: the fixed literal/length root (129 entries)
// and `subTables` two-entry sub-tables, as the heap rounds them.
uint32_t HeapWithRoomFor(unsigned subTables) { return 16 + SLIDE_WINDOW_BYTES + 520 + 16 * subTables; }

TEST(OutOfMemory, SubTableFailureFreesTheBuildAndReports) {
  FreshDecoder(HeapWithRoomFor(10));
  kernel::RecordLocalHeap(true);
  screen::UseScript("answer IDOK\n");
  try {
    DecodeInMemory(FixedBlockStream(), 16);
    FAIL() << "the decoding returned";
  } catch (const AbortSignal& signal) {
    EXPECT_EQ(signal.code, ABORT_FAILED);
  }
  EXPECT_NE(LastBox().find("Nicht gen\xC3\xBCgend Speicher"), std::string::npos) << LastBox();
  EXPECT_NE(LastBox().find("Korvex Self-Extractor"), std::string::npos);
  size_t allocated = 0, freed = 0;
  for (const auto& e : kernel::LocalHeapLog()) (e.allocated ? allocated : freed)++;
  EXPECT_EQ(allocated, 11u);
  EXPECT_EQ(freed, 11u);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 1u) << "only the window stays";
  kernel::RecordLocalHeap(false);
  Sfx.MemoryMode = 0;
  kernel::ResetLocalHeap();
}

TEST(OutOfMemory, DistanceTableFailureFreesTheLiteralTablesToo) {
  // Room for the whole fixed literal/length code but not for the distance
  // table: the block's tables are all freed when the run ends.
  FreshDecoder(HeapWithRoomFor(76) + 28 * 24);
  screen::UseScript("answer IDOK\n");
  EXPECT_THROW(DecodeInMemory(FixedBlockStream(), 16), AbortSignal);
  EXPECT_NE(LastBox().find("Speicher"), std::string::npos);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 1u) << "only the window stays";
  Sfx.MemoryMode = 0;
  kernel::ResetLocalHeap();
}

TEST(OutOfMemory, RootFailureHasNothingToFree) {
  FreshDecoder(HeapWithRoomFor(0) - 8);
  kernel::RecordLocalHeap(true);
  screen::UseScript("answer IDOK\n");
  EXPECT_THROW(DecodeInMemory(FixedBlockStream(), 16), AbortSignal);
  EXPECT_TRUE(kernel::LocalHeapLog().empty());
  EXPECT_NE(LastBox().find("Speicher"), std::string::npos);
  kernel::RecordLocalHeap(false);
  Sfx.MemoryMode = 0;
  kernel::ResetLocalHeap();
}

TEST(OutOfMemory, TableBeyondSixteenBitsIsNeverTried) {
  // A lone 15-bit code asks for a root of 2^15 + 1 entries (131076 bytes):
  // more than any local block can be, so it fails like an exhausted heap.
  FreshDecoder();
  kernel::RecordLocalHeap(true);
  screen::UseScript("answer IDOK\n");
  WORD lengths[] = {15};
  CodeEntry* table = nullptr;
  int bits = 6;
  EXPECT_THROW(BuildDecodeTable(lengths, 1, 0, DistanceBase, DistanceExtra, table, bits), AbortSignal);
  EXPECT_EQ(bits, 15);
  EXPECT_TRUE(kernel::LocalHeapLog().empty()) << "no block of a truncated size was made";
  EXPECT_NE(LastBox().find("Speicher"), std::string::npos);
  kernel::RecordLocalHeap(false);
  kernel::ResetLocalHeap();
}

TEST(OutOfMemory, EnoughRoomDecodes) {
  // The fixed code needs 1988 + 132 bytes of tables (more as the heap rounds).
  FreshDecoder(HeapWithRoomFor(76) + 28 * 24 + 136);
  Decoded d = DecodeInMemory(FixedBlockStream(), 16);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.output, Bytes{'x'});
  kernel::ResetLocalHeap();
}

}  // namespace
