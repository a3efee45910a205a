// The inflate driver: one raw deflate stream, block by block, into SlideWindow;
// block headers and stored blocks.
#include <cstring>

#include "inflate/bit_input.h"

WORD FillerBytesDrawn;

int Inflate() {
  Sfx.BitBuffer = 0;
  Sfx.BitCount = 0;
  Sfx.WindowPos = 0;
  FillerBytesDrawn = 0;
  WORD last = 0;
  do {
    int result = DecodeBlock(last);
    if (result != 0) return result;  // what is still in the window is not flushed
  } while (!last);
  FlushWindow(Sfx.WindowPos);
  return 0;
}

int DecodeBlock(WORD& last) {
  DWORD bits = Sfx.BitBuffer;
  WORD count = Sfx.BitCount;
  if (!NeedBits(bits, count, 1)) return 1;
  last = static_cast<WORD>(bits & 1);
  DropBits(bits, count, 1);
  if (!NeedBits(bits, count, 2)) return 1;
  unsigned type = bits & 3;
  DropBits(bits, count, 2);
  Sfx.BitBuffer = bits;
  Sfx.BitCount = count;
  switch (type) {
    case 0:
      return CopyStoredBlock();
    case 1:
      return DecodeFixedBlock();
    case 2:
      return DecodeDynamicBlock();
    default:
      return 2;
  }
}

int CopyStoredBlock() {
  DWORD bits = Sfx.BitBuffer;
  WORD count = Sfx.BitCount;
  unsigned pos = Sfx.WindowPos;
  BYTE* const window = Sfx.SlideWindow;

  DropBits(bits, count, count & 7);  // the block starts at a byte boundary
  if (!NeedBits(bits, count, 16)) return 1;
  unsigned length = bits & 0xFFFF;
  DropBits(bits, count, 16);
  if (!NeedBits(bits, count, 16)) return 1;
  if ((bits & 0xFFFF) != (~length & 0xFFFF)) return 1;
  DropBits(bits, count, 16);

  while (length > 0) {
    if (count == 0 && Sfx.InputCount > 0) {
      // No bits held: the next bytes come straight from the input block.
      unsigned piece = static_cast<unsigned>(Sfx.InputCount);
      if (piece > length) piece = length;
      if (piece > WINDOW_SIZE - pos) piece = WINDOW_SIZE - pos;
      std::memcpy(window + pos, Sfx.InputCursor, piece);
      Sfx.InputByte = Sfx.InputCursor[piece - 1];
      Sfx.InputCursor += piece;
      Sfx.InputCount = static_cast<int16_t>(Sfx.InputCount - piece);
      pos += piece;
      length -= piece;
    } else {
      if (!NeedBits(bits, count, 8)) return 1;
      window[pos++] = static_cast<BYTE>(bits);
      DropBits(bits, count, 8);
      length--;
    }
    if (pos == WINDOW_SIZE) {
      FlushWindow(WINDOW_SIZE);
      pos = 0;
    }
  }
  Sfx.BitBuffer = bits;
  Sfx.BitCount = count;
  Sfx.WindowPos = static_cast<WORD>(pos);
  return 0;
}
