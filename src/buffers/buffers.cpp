// The decoders' input and output path, and the memory mode in which the
// built-in texts are decoded from one block into another.
#include "buffers/buffers.h"

#include <cstring>

#include "base/abort.h"

namespace {

WORD NoInput() { return 0; }

void DropOutput() {
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.OutputCount = 0;
}

BufferEnds Ends = {NoInput, DropOutput};

}  // namespace

void JoinBufferEnds(const BufferEnds& ends) { Ends = ends; }

WORD NextInputByte(WORD& out) {
  // A count at or below zero is an empty block; a memory block is never refilled.
  if (Sfx.InputCount <= 0) {
    if (Sfx.MemoryMode || Ends.RefillInput() == 0) return 0;
  }
  out = *Sfx.InputCursor++;
  Sfx.InputCount--;
  return 8;
}

void (*WindowFlushObserver)(WORD n) = nullptr;

void FlushWindow(WORD n) {
  if (WindowFlushObserver) WindowFlushObserver(n);
  // Memory-mode output never runs past its block: a stored stream that
  // decodes to more than the block holds is refused as a damaged header.
  if (Sfx.MemoryMode && Sfx.MemoryOutputBlock) {
    UINT used = static_cast<UINT>(Sfx.OutputCursor - Sfx.MemoryOutputBlock);
    UINT size = LocalSize(Sfx.MemoryOutputBlock);
    if (used > size || n > size - used) {
      Sfx.MemoryMode = 0;
      Sfx.InputCursor = nullptr;
      Sfx.OutputCursor = nullptr;
      FailBadHeader();
    }
  }
  const BYTE* source = Sfx.SlideWindow;
  UINT left = n;
  while (left > 0) {
    UINT piece = IO_BLOCK - Sfx.OutputCount;
    if (piece > left) piece = left;
    std::memcpy(Sfx.OutputCursor, source, piece);
    Sfx.OutputCursor += piece;
    Sfx.OutputCount = static_cast<WORD>(Sfx.OutputCount + piece);
    if (Sfx.OutputCount == IO_BLOCK) FlushOutput();
    source += piece;
    left = static_cast<UINT>(left - piece);
  }
}

void FlushOutput() {
  if (Sfx.MemoryMode) {
    // The cursor stays where it is, so the output piles up in one block.
    Sfx.OutputCount = 0;
    return;
  }
  Ends.TakeOutput();
}
