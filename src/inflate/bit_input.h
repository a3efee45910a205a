// The inflater's bit input: bits arrive one input byte at a time, first bit
// in bit 0. Shared by the block routines of the inflater only.
#pragma once
#include "buffers/buffers.h"
#include "inflate/inflate.h"

// Input bytes asked for after the end of the input in the current stream.
// A well-formed stream asks for at most one; a second one stops the stream.
extern WORD FillerBytesDrawn;

// Draws whole bytes until at least n bits are held. At the end of the input
// the last byte delivered is shifted in again; false once the stream has
// gone further past its end than any well-formed stream can.
// NeedBits draws whole bytes while fewer than n bits are held, so the buffer
// holds at most n + 7 bits: the state's bit buffer must take that many.
static_assert(sizeof(SfxState::BitBuffer) * 8 >= MaxNeedBits + 7);

template <typename Buffer, typename Count>
inline bool NeedBits(Buffer& buffer, Count& count, unsigned n) {
  while (count < n) {
    if (Sfx.InputCount > 0) {
      Sfx.InputByte = *Sfx.InputCursor++;
      Sfx.InputCount--;
    } else if (NextInputByte(Sfx.InputByte) == 0 && ++FillerBytesDrawn > 1) {
      return false;
    }
    buffer |= static_cast<Buffer>(Sfx.InputByte) << count;
    count = static_cast<Count>(count + 8);
  }
  return true;
}

template <typename Buffer, typename Count>
inline void DropBits(Buffer& buffer, Count& count, unsigned n) {
  buffer >>= n;
  count = static_cast<Count>(count - n);
}
