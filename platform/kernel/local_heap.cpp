// The local heap: one segment of at most 64 KB, like a task's data segment.
// Blocks are fixed; a block's address is its handle and its offset from the
// segment start is its near pointer.
//
// Under AddressSanitizer the segment is laid out at twice its size: the block
// at near offset o lives at byte 2o of the storage, so behind every block of
// n bytes lies a gap of at least n bytes that belongs to no block. Free space,
// the gaps and the bytes a block has beyond what was asked for are poisoned,
// so an overrun from one block towards its neighbour is reported. Offsets,
// sizes and the points where an allocation fails are the same in every build.
#include <cstring>
#include <map>

#include "kernel/heap_control.h"
#include "kernel/kernel.h"

#if KX_LOCAL_HEAP_GUARDS
#include <sanitizer/asan_interface.h>
#endif

namespace kernel {

alignas(16) BYTE LocalSegment[kLocalSegmentStorage];

namespace {

// Offset 0 stays unused so that no block has the near pointer 0 (null).
constexpr uint32_t kReserved = 16;
constexpr uint32_t kAlignment = 8;

#if KX_LOCAL_HEAP_GUARDS
constexpr uint32_t kSpread = 2;  // storage bytes per offset
void Poison(uint32_t at, uint32_t bytes) { ASAN_POISON_MEMORY_REGION(LocalSegment + at, bytes); }
void Unpoison(uint32_t at, uint32_t bytes) { ASAN_UNPOISON_MEMORY_REGION(LocalSegment + at, bytes); }
#else
constexpr uint32_t kSpread = 1;
void Poison(uint32_t, uint32_t) {}
void Unpoison(uint32_t, uint32_t) {}
#endif

struct LocalHeap {
  uint32_t size = kLocalHeapMax;
  std::map<uint32_t, uint32_t> freeRanges;  // offset -> length, coalesced
  // The live blocks by their offset / kAlignment: length as rounded (0 where
  // no block starts) and as asked.
  uint32_t rounded[kLocalHeapMax / kAlignment] = {};
  uint32_t requested[kLocalHeapMax / kAlignment] = {};
  size_t blockCount = 0;
  uint32_t inUse = 0;
  bool recording = false;
  std::vector<LocalHeapEvent> log;

  void Reset(uint32_t bytes) {
    size = bytes > kLocalHeapMax ? kLocalHeapMax : bytes;
    freeRanges.clear();
    std::memset(rounded, 0, sizeof rounded);
    std::memset(requested, 0, sizeof requested);
    blockCount = 0;
    inUse = 0;
    log.clear();
    if (size > kReserved) freeRanges[kReserved] = size - kReserved;
    Poison(0, kLocalSegmentStorage);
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

// Where the block at `offset` starts in the storage.
uint32_t StorageOf(uint32_t offset) { return offset * kSpread; }

}  // namespace

void ResetLocalHeap(uint32_t bytes) { Heap().Reset(bytes); }
uint32_t LocalHeapBytesInUse() { return Heap().inUse; }
size_t LocalHeapBlocksInUse() { return Heap().blockCount; }
void RecordLocalHeap(bool enabled) {
  Heap().recording = enabled;
  Heap().log.clear();
}
const std::vector<LocalHeapEvent>& LocalHeapLog() { return Heap().log; }

#if KX_LOCAL_HEAP_GUARDS
namespace {
// The live block that holds the offset (or ends just before it), or -1.
int64_t BlockHolding(uint32_t offset) {
  const auto& heap = Heap();
  for (int64_t slot = offset / kAlignment; slot >= 0; slot--) {
    uint32_t length = heap.rounded[slot];
    if (length == 0) continue;
    uint32_t start = static_cast<uint32_t>(slot) * kAlignment;
    return offset - start <= length ? start : -1;
  }
  return -1;
}
}  // namespace

// A block's bytes keep their distance from its start; an address in no block
// (which no program has a use for) maps by the spread alone.
WORD LocalOffsetOfStorage(uint32_t at) {
  int64_t start = BlockHolding(at / kSpread);
  if (start >= 0 && at - StorageOf(static_cast<uint32_t>(start)) <= Heap().rounded[start / kAlignment])
    return static_cast<WORD>(start + (at - StorageOf(static_cast<uint32_t>(start))));
  return static_cast<WORD>(at / kSpread);
}

BYTE* LocalStorageOfOffset(WORD offset) {
  int64_t start = BlockHolding(offset);
  if (start >= 0) return LocalSegment + StorageOf(static_cast<uint32_t>(start)) + (offset - start);
  return LocalSegment + StorageOf(offset);
}
#endif

}  // namespace kernel

using kernel::Heap;

namespace {

// The offset of a block's first byte, or -1 when the address is not one.
int64_t BlockOffset(HLOCAL block) {
  auto* address = static_cast<BYTE*>(block);
  if (!block || address < kernel::LocalSegment || address >= kernel::LocalSegment + kernel::kLocalSegmentStorage)
    return -1;
  uint32_t at = static_cast<uint32_t>(address - kernel::LocalSegment);
  if (at % kernel::kSpread != 0) return -1;
  uint32_t offset = at / kernel::kSpread;
  return offset % kernel::kAlignment == 0 && Heap().rounded[offset / kernel::kAlignment] ? int64_t{offset} : -1;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  auto& heap = Heap();
  uint32_t rounded = (uint32_t{bytes} + kernel::kAlignment - 1) & ~(kernel::kAlignment - 1);
  if (rounded == 0) rounded = kernel::kAlignment;
  for (auto it = heap.freeRanges.begin(); it != heap.freeRanges.end(); ++it) {
    if (it->second < rounded) continue;
    uint32_t offset = it->first;
    uint32_t rest = it->second - rounded;
    if (rest) {
      // The rest keeps the range's node, moved to its new offset.
      auto node = heap.freeRanges.extract(it);
      node.key() = offset + rounded;
      node.mapped() = rest;
      heap.freeRanges.insert(std::move(node));
    } else {
      heap.freeRanges.erase(it);
    }
    heap.rounded[offset / kernel::kAlignment] = rounded;
    heap.requested[offset / kernel::kAlignment] = bytes;
    heap.blockCount++;
    heap.inUse += rounded;
    uint32_t at = kernel::StorageOf(offset);
    BYTE* block = kernel::LocalSegment + at;
    // Under the guards only the bytes asked for can be touched.
    uint32_t usable = kernel::kSpread == 1 ? rounded : bytes;
    kernel::Unpoison(at, usable);
    if (flags & LMEM_ZEROINIT) std::memset(block, 0, usable);
    if (heap.recording) heap.log.push_back({true, bytes, static_cast<WORD>(offset)});
    return block;
  }
  return nullptr;
}

UINT LocalSize(HLOCAL block) {
  int64_t offset = BlockOffset(block);
  return offset < 0 ? 0 : static_cast<UINT>(Heap().requested[offset / kernel::kAlignment]);
}

HLOCAL LocalFree(HLOCAL block) {
  auto& heap = Heap();
  if (!block) return nullptr;
  int64_t found = BlockOffset(block);
  if (found < 0) return block;  // not a live block
  uint32_t offset = static_cast<uint32_t>(found);
  const uint32_t slot = offset / kernel::kAlignment;
  uint32_t length = heap.rounded[slot];
  if (heap.recording) heap.log.push_back({false, heap.requested[slot], static_cast<WORD>(offset)});
  heap.rounded[slot] = 0;
  heap.requested[slot] = 0;
  heap.blockCount--;
  heap.inUse -= length;
  kernel::Poison(kernel::StorageOf(offset), length);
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
