/*
 * Exercises the local heap behind LocalAlloc and LocalFree. It checks that blocks come zero-filled
 * and are bounded by the heap size, and that freed neighbours merge back into one free range. It
 * also checks that addresses which are not block starts are refused, and that near offsets map
 * back to their pointers. kernel::ResetLocalHeap takes an optional size, and each test resets the
 * heap again at its end so later tests get the default heap. When KX_LOCAL_HEAP_GUARDS is set,
 * AddressSanitizer must catch writes past a block or into a freed one.
 */
#include <gtest/gtest.h>

#include "base/sfx_state.h"
#include "kernel/heap_control.h"

TEST(LocalHeap, BlocksAreZeroedAndBounded) {
  kernel::ResetLocalHeap(4096);
  auto* a = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, 1000));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[999], 0);
  // 4000 bytes don't fit beside the 1000-byte block in a 4096-byte heap. After LocalFree, which
  // returns null when it accepts the block, they do fit.
  EXPECT_EQ(LocalAlloc(LMEM_ZEROINIT, 4000), nullptr);
  EXPECT_EQ(LocalFree(a), nullptr);
  EXPECT_NE(LocalAlloc(LMEM_ZEROINIT, 4000), nullptr);
  kernel::ResetLocalHeap();
}

TEST(LocalHeap, FreedNeighboursMerge) {
  kernel::ResetLocalHeap(8192);
  void* a = LocalAlloc(LMEM_ZEROINIT, 2000);
  void* b = LocalAlloc(LMEM_ZEROINIT, 2000);
  void* c = LocalAlloc(LMEM_ZEROINIT, 2000);
  // Freed out of order, the three blocks give room for 8000 bytes only if they merge with each
  // other and with the free rest.
  LocalFree(a);
  LocalFree(c);
  LocalFree(b);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
  EXPECT_NE(LocalAlloc(LMEM_ZEROINIT, 8000), nullptr);
  EXPECT_EQ(LocalFree(&a), &a) << "a foreign address is refused";
  kernel::ResetLocalHeap();
}

TEST(LocalHeap, OffsetsAndNearPointersRoundTrip) {
  kernel::ResetLocalHeap();
  auto* a = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, 100));
  auto* b = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, 20));
  EXPECT_EQ(LocalNearOffset(b), LocalNearOffset(a) + 104) << "offsets are those of the unguarded heap";
  for (BYTE* p : {a, a + 1, a + 99, b, b + 19}) EXPECT_EQ(LocalNearAddress(LocalNearOffset(p)), p);
  EXPECT_EQ(LocalSize(a + 8), 0u) << "an address inside a block is not a block";
  EXPECT_EQ(LocalFree(a + 8), a + 8);
  kernel::ResetLocalHeap();
}

#if KX_LOCAL_HEAP_GUARDS
// Under AddressSanitizer a write past a block is reported, whether it lands in
// the block's rounding, where its neighbour would begin, or in free space.
TEST(LocalHeapDeathTest, WritesPastABlockAreCaught) {
  // The threadsafe style re-runs the test binary for each death check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kernel::ResetLocalHeap();
  auto* a = static_cast<volatile BYTE*>(LocalAlloc(LMEM_ZEROINIT, 13));
  auto* b = static_cast<volatile BYTE*>(LocalAlloc(0, 16));
  ASSERT_NE(b, nullptr);
  a[12] = 1;
  b[15] = 1;
  EXPECT_DEATH(a[13] = 1, "AddressSanitizer");
  EXPECT_DEATH(a[16] = 1, "AddressSanitizer");
  EXPECT_DEATH(b[16] = 1, "AddressSanitizer");
  LocalFree(const_cast<BYTE*>(a));
  EXPECT_DEATH(a[0] = 1, "AddressSanitizer") << "a freed block";
  kernel::ResetLocalHeap();
}
#endif
