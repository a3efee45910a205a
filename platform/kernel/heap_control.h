// Test and host controls of the local heap: its size, and a log of the
// allocations the program made, so tests can see sizes and order.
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

}  // namespace kernel
