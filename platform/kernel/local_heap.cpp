// The local heap: one segment of at most 64 KB, like a task's data segment.
// Blocks are fixed; a block's address is its handle and its offset from the
// segment start is its near pointer.
#include <cstring>
#include <map>

#include "kernel/heap_control.h"
#include "kernel/kernel.h"

namespace kernel {

alignas(16) BYTE LocalSegment[65536];

namespace {

// Offset 0 stays unused so that no block has the near pointer 0 (null).
constexpr uint32_t kReserved = 16;
constexpr uint32_t kAlignment = 8;

struct LocalHeap {
  BYTE* segment = LocalSegment;
  uint32_t size = kLocalHeapMax;
  std::map<uint32_t, uint32_t> freeRanges;  // offset -> length, coalesced
  std::map<uint32_t, uint32_t> blocks;      // offset -> length as rounded
  std::map<uint32_t, uint32_t> requested;   // offset -> length as asked
  uint32_t inUse = 0;
  bool recording = false;
  std::vector<LocalHeapEvent> log;

  void Reset(uint32_t bytes) {
    size = bytes > kLocalHeapMax ? kLocalHeapMax : bytes;
    freeRanges.clear();
    blocks.clear();
    requested.clear();
    inUse = 0;
    log.clear();
    if (size > kReserved) freeRanges[kReserved] = size - kReserved;
  }
};

LocalHeap& Heap() {
  static LocalHeap* heap = [] {
    auto* h = new LocalHeap;
    h->Reset(kLocalHeapMax);
    return h;
  }();
  return *heap;
}

}  // namespace

void ResetLocalHeap(uint32_t bytes) { Heap().Reset(bytes); }
uint32_t LocalHeapBytesInUse() { return Heap().inUse; }
size_t LocalHeapBlocksInUse() { return Heap().blocks.size(); }
void RecordLocalHeap(bool enabled) {
  Heap().recording = enabled;
  Heap().log.clear();
}
const std::vector<LocalHeapEvent>& LocalHeapLog() { return Heap().log; }

}  // namespace kernel

using kernel::Heap;

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  auto& heap = Heap();
  uint32_t rounded = (uint32_t{bytes} + kernel::kAlignment - 1) & ~(kernel::kAlignment - 1);
  if (rounded == 0) rounded = kernel::kAlignment;
  for (auto it = heap.freeRanges.begin(); it != heap.freeRanges.end(); ++it) {
    if (it->second < rounded) continue;
    uint32_t offset = it->first;
    uint32_t rest = it->second - rounded;
    heap.freeRanges.erase(it);
    if (rest) heap.freeRanges[offset + rounded] = rest;
    heap.blocks[offset] = rounded;
    heap.requested[offset] = bytes;
    heap.inUse += rounded;
    BYTE* block = heap.segment + offset;
    if (flags & LMEM_ZEROINIT) std::memset(block, 0, rounded);
    if (heap.recording) heap.log.push_back({true, bytes, static_cast<WORD>(offset)});
    return block;
  }
  return nullptr;
}

UINT LocalSize(HLOCAL block) {
  auto& heap = Heap();
  auto* address = static_cast<BYTE*>(block);
  if (!block || address < heap.segment || address >= heap.segment + kernel::kLocalHeapMax) return 0;
  auto found = heap.requested.find(static_cast<uint32_t>(address - heap.segment));
  return found == heap.requested.end() ? 0 : static_cast<UINT>(found->second);
}

HLOCAL LocalFree(HLOCAL block) {
  auto& heap = Heap();
  if (!block) return nullptr;
  auto* address = static_cast<BYTE*>(block);
  if (address < heap.segment || address >= heap.segment + kernel::kLocalHeapMax) return block;
  uint32_t offset = static_cast<uint32_t>(address - heap.segment);
  auto found = heap.blocks.find(offset);
  if (found == heap.blocks.end()) return block;  // not a live block
  uint32_t length = found->second;
  if (heap.recording) heap.log.push_back({false, heap.requested[offset], static_cast<WORD>(offset)});
  heap.blocks.erase(found);
  heap.requested.erase(offset);
  heap.inUse -= length;
  // Insert the range and merge it with its neighbours.
  auto next = heap.freeRanges.lower_bound(offset);
  if (next != heap.freeRanges.end() && offset + length == next->first) {
    length += next->second;
    next = heap.freeRanges.erase(next);
  }
  if (next != heap.freeRanges.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == offset) {
      previous->second += length;
      return nullptr;
    }
  }
  heap.freeRanges[offset] = length;
  return nullptr;
}

