// Test and host controls of the local and global heaps: their sizes, and a log
// of the local allocations the program made, so tests can see sizes and order.
#pragma once
#include <cstdint>
#include <vector>
#include "types.h"

namespace kernel {

constexpr uint32_t kLocalHeapMax = 65536;

struct LocalHeapEvent {
  bool allocated;  // false: freed
  uint32_t bytes;
  WORD offset;
};

// Empties the heap and sets its size (at most kLocalHeapMax). Blocks handed out
// before are gone.
void ResetLocalHeap(uint32_t bytes = kLocalHeapMax);
uint32_t LocalHeapBytesInUse();
size_t LocalHeapBlocksInUse();
// The log starts empty and records only while enabled.
void RecordLocalHeap(bool enabled);
const std::vector<LocalHeapEvent>& LocalHeapLog();

// The global heap: a bound on the bytes of all live blocks (default 16 MB).
// Resetting forgets every block handed out before.
constexpr uint32_t kGlobalHeapDefault = 16u << 20;
void ResetGlobalHeap(uint32_t bytes = kGlobalHeapDefault);
uint32_t GlobalHeapBytesInUse();
size_t GlobalHeapBlocksInUse();
DWORD GlobalBlockSize(HGLOBAL block);  // 0 for an unknown handle

}  // namespace kernel
