#include <gtest/gtest.h>

#include "kernel/heap_control.h"
#include "sfx_state.h"

TEST(LocalHeap, BlocksAreZeroedAndBounded) {
  kernel::ResetLocalHeap(4096);
  auto* a = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, 1000));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[999], 0);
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
  LocalFree(a);
  LocalFree(c);
  LocalFree(b);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
  EXPECT_NE(LocalAlloc(LMEM_ZEROINIT, 8000), nullptr);
  EXPECT_EQ(LocalFree(&a), &a) << "a foreign address is refused";
  kernel::ResetLocalHeap();
}
