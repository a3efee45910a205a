// The buffers between a byte source, the decoders and a byte sink: compressed
// bytes one at a time from InputBuffer, decoded bytes from SlideWindow through
// OutputBuffer. The decoders (the stored copy and the inflater) read and write
// through these routines only; what fills InputBuffer and what takes a full
// OutputBuffer are the two ends, joined by whoever starts a decoding. In memory
// mode the ends are the two memory blocks and neither is called.
#pragma once
#include "base/sfx_state.h"

// The source refills InputBuffer (InputCursor, InputCount) when it has run dry
// and returns the bytes now there, 0 at the end of the input. The sink takes
// the OutputCount bytes of OutputBuffer and leaves it empty. Until joined, the
// input is empty and full blocks are dropped.
struct BufferEnds {
  WORD (*RefillInput)();
  void (*TakeOutput)();
};
void JoinBufferEnds(const BufferEnds& ends);

WORD NextInputByte(WORD& out);  // 8 with a byte in out, 0 at the end of the input
void FlushWindow(WORD n);
void FlushOutput();

// An observer of FlushWindow for the stream decoding tool and the tests: it
// sees the size of every window flush. Null (the default) costs one test per
// flushed window.
extern void (*WindowFlushObserver)(WORD n);
