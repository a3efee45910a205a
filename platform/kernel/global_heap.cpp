// The global heap: blocks behind handles, bounded in total like the memory of
// the machine. Handles are never addresses, so a program that mixes up a
// handle and its locked address fails visibly instead of by luck.
#include <cstring>
#include <map>
#include <memory>

#include "kernel/heap_control.h"
#include "kernel/kernel.h"

namespace kernel {
namespace {

struct GlobalBlock {
  std::unique_ptr<BYTE[]> data;
  DWORD size = 0;
  int locks = 0;
};

struct GlobalHeap {
  uint32_t limit = kGlobalHeapDefault;
  uint32_t inUse = 0;
  uintptr_t nextHandle = 0x1000;
  std::map<uintptr_t, GlobalBlock> blocks;  // handle value -> block
  std::map<const BYTE*, uintptr_t> byAddress;
};

GlobalHeap& Heap() {
  static GlobalHeap heap;
  return heap;
}

GlobalBlock* Find(HGLOBAL handle) {
  auto found = Heap().blocks.find(reinterpret_cast<uintptr_t>(handle));
  return found == Heap().blocks.end() ? nullptr : &found->second;
}

}  // namespace

void ResetGlobalHeap(uint32_t bytes) {
  auto& heap = Heap();
  heap.blocks.clear();
  heap.byAddress.clear();
  heap.inUse = 0;
  heap.limit = bytes;
}
uint32_t GlobalHeapBytesInUse() { return Heap().inUse; }
size_t GlobalHeapBlocksInUse() { return Heap().blocks.size(); }
DWORD GlobalBlockSize(HGLOBAL block) {
  auto* found = Find(block);
  return found ? found->size : 0;
}

}  // namespace kernel

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  auto& heap = kernel::Heap();
  if (bytes > heap.limit - heap.inUse) return nullptr;
  kernel::GlobalBlock block;
  block.size = bytes;
  if (bytes) {
    block.data.reset(new BYTE[bytes]);
    // Blocks without GMEM_ZEROINIT hold garbage on the platform too.
    std::memset(block.data.get(), (flags & GMEM_ZEROINIT) ? 0 : 0xCC, bytes);
  }
  uintptr_t handle = heap.nextHandle;
  heap.nextHandle += 0x10;
  if (block.data) heap.byAddress[block.data.get()] = handle;
  heap.inUse += bytes;
  heap.blocks.emplace(handle, std::move(block));
  return reinterpret_cast<HGLOBAL>(handle);
}

void* GlobalLock(HGLOBAL handle) {
  auto* block = kernel::Find(handle);
  if (!block || !block->data) return nullptr;  // a zero-length block has no memory
  ++block->locks;
  return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  auto* block = kernel::Find(handle);
  if (!block || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks != 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  auto& heap = kernel::Heap();
  auto found = heap.blocks.find(reinterpret_cast<uintptr_t>(handle));
  if (found == heap.blocks.end()) return handle;
  if (found->second.data) heap.byAddress.erase(found->second.data.get());
  heap.inUse -= found->second.size;
  heap.blocks.erase(found);
  return nullptr;
}

HGLOBAL GlobalHandle(const void* address) {
  auto& heap = kernel::Heap();
  auto* byte = static_cast<const BYTE*>(address);
  auto after = heap.byAddress.upper_bound(byte);
  if (after == heap.byAddress.begin()) return nullptr;
  auto candidate = std::prev(after);
  auto& block = heap.blocks.at(candidate->second);
  if (byte >= candidate->first + block.size) return nullptr;
  return reinterpret_cast<HGLOBAL>(candidate->second);
}
