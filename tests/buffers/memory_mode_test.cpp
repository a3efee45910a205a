// The buffering in memory mode, and the meter percentage.
#include <gtest/gtest.h>

#include <vector>

#include "extract/extract.h"
#include "ui/ui.h"

namespace {

// In memory mode the input comes only from InputCursor and InputCount; there is no file to refill
// from.
TEST(MemoryMode, InputEndsWithTheBlockAndStaysEnded) {
  ResetSfxState();
  BYTE block[3] = {0x10, 0x20, 0x30};
  Sfx.InputCursor = block;
  Sfx.InputCount = 3;
  Sfx.MemoryMode = 1;
  WORD out = 0x7777;
  for (BYTE expected : block) {
    ASSERT_EQ(NextInputByte(out), 8);
    EXPECT_EQ(out, expected);
  }
  // Reaching the block's end is not an error, and further calls keep returning 0.
  EXPECT_EQ(NextInputByte(out), 0);
  EXPECT_EQ(NextInputByte(out), 0);
  EXPECT_EQ(out, 0x30) << "the word keeps the last byte";
  ResetSfxState();
}

TEST(MemoryMode, WindowFlushesPileUpInTheOutputBlock) {
  ResetSfxState();
  std::vector<BYTE> window(SLIDE_WINDOW_BYTES);
  for (size_t i = 0; i < window.size(); i++) window[i] = static_cast<BYTE>(i % 251);
  std::vector<BYTE> output(70000, 0);
  Sfx.SlideWindow = window.data();
  Sfx.OutputCursor = output.data();
  Sfx.MemoryMode = 1;
  Sfx.OutputHandle = 5;  // never written in memory mode
  FlushWindow(3000);
  // 3000 bytes pass one whole 2048-byte block and leave 952 counted; the cursor still advances by
  // all 3000.
  EXPECT_EQ(Sfx.OutputCount, 3000 - 2048);
  FlushWindow(WINDOW_SIZE);
  EXPECT_EQ(Sfx.OutputCursor - output.data(), 3000 + 32768);
  // 32768 is exactly 16 blocks, so the count stays at 952 while the cursor moves on to 35768.
  EXPECT_EQ(Sfx.OutputCount, (3000 + 32768) % 2048);
  EXPECT_TRUE(std::equal(window.begin(), window.begin() + 3000, output.begin()));
  EXPECT_TRUE(std::equal(window.begin(), window.begin() + 32768, output.begin() + 3000));
  // Flushes in memory mode add nothing to progress.
  EXPECT_EQ(Sfx.BytesDone, 0u);
  ResetSfxState();
}

TEST(MeterPercentage, WideProductAndZeroTotal) {
  ResetSfxState();
  // A zero total gives 0 instead of dividing by zero.
  SfxConfigRecord.TotalSize = 0;
  Sfx.BytesDone = 12345;
  EXPECT_EQ(MeterPercentage(), 0);
  SfxConfigRecord.TotalSize = 100000000;
  // 50000000 times 100 is 5000000000, beyond 32 bits, so a 32-bit product would give a wrong
  // percentage.
  Sfx.BytesDone = 50000000;  // the product exceeds 32 bits
  EXPECT_EQ(MeterPercentage(), 50);
  Sfx.BytesDone = 100000000;
  EXPECT_EQ(MeterPercentage(), 100);
  SfxConfigRecord.TotalSize = 0;
  ResetSfxState();
}

}  // namespace
