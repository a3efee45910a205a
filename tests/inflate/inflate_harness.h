// Test harness for the inflater: decoding in memory mode with the window
// flushes recorded, raw deflate streams from zlib, and a bit writer to craft
// streams by hand.
#pragma once
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "buffers/buffers.h"
#include "extract/extract.h"
#include "inflate/inflate.h"
#include "kernel/heap_control.h"

using Bytes = std::vector<BYTE>;

inline std::vector<WORD>& RecordedFlushes() {
  static std::vector<WORD> flushes;
  return flushes;
}

struct Decoded {
  int result;
  Bytes output;               // everything FlushWindow delivered
  std::vector<WORD> flushes;  // the size of each FlushWindow call
  int inputLeft;              // InputCount afterwards
};

// A fresh program state with a zeroed window, as after start-up.
inline void FreshDecoder(uint32_t heapBytes = kernel::kLocalHeapMax) {
  ResetSfxState();
  kernel::ResetLocalHeap(heapBytes);
  Sfx.SlideWindow = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, SLIDE_WINDOW_BYTES));
  if (!Sfx.SlideWindow) throw std::runtime_error("no room for the window");
}

// Decodes one stream in memory mode, keeping the window of earlier streams.
// The output block is `capacity` bytes plus a guard band that must stay untouched.
inline Decoded DecodeInMemory(const Bytes& input, size_t capacity) {
  if (input.size() > 32767) throw std::runtime_error("memory mode input above 32767 bytes");
  constexpr size_t guard = 64;
  Bytes in = input;
  Bytes out(capacity + guard, 0xA5);
  Sfx.InputCursor = in.empty() ? nullptr : in.data();
  Sfx.InputCount = static_cast<int16_t>(in.size());
  Sfx.OutputCursor = out.data();
  Sfx.OutputCount = 0;
  Sfx.MemoryMode = 1;
  RecordedFlushes().clear();
  WindowFlushObserver = [](WORD n) { RecordedFlushes().push_back(n); };
  Decoded d;
  d.result = Inflate();
  WindowFlushObserver = nullptr;
  Sfx.MemoryMode = 0;
  size_t produced = static_cast<size_t>(Sfx.OutputCursor - out.data());
  for (size_t i = capacity; i < out.size(); i++)
    if (out[i] != 0xA5) throw std::runtime_error("output beyond the block");
  if (produced > capacity) throw std::runtime_error("output beyond the block");
  d.output.assign(out.begin(), out.begin() + static_cast<ptrdiff_t>(produced));
  d.flushes = RecordedFlushes();
  d.inputLeft = Sfx.InputCount;
  Sfx.InputCursor = nullptr;
  Sfx.OutputCursor = nullptr;
  return d;
}

inline Bytes RawDeflate(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY, int windowBits = 15,
                        int memLevel = 8) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -windowBits, memLevel, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<BYTE*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Writes deflate fields: plain fields least significant bit first, Huffman
// codes most significant bit first, as RFC 1951 packs them.
struct BitWriter {
  Bytes bytes;
  unsigned used = 0;  // bits used in the last byte

  void Put(uint64_t value, unsigned n) {
    for (unsigned i = 0; i < n; i++) PutBit(i < 64 ? (value >> i) & 1 : 0);
  }
  void PutCode(unsigned code, unsigned n) {
    for (unsigned i = n; i-- > 0;) PutBit((code >> i) & 1);
  }
  void PutBit(uint64_t bit) {
    if (used == 0) bytes.push_back(0);
    bytes.back() = static_cast<BYTE>(bytes.back() | (bit << used));
    used = (used + 1) & 7;
  }
  void AlignToByte() { used = 0; }
  // Fixed-code symbols.
  void FixedLiteral(unsigned symbol) {
    if (symbol < 144)
      PutCode(0x30 + symbol, 8);
    else if (symbol < 256)
      PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280)
      PutCode(symbol - 256, 7);
    else
      PutCode(0xC0 + symbol - 280, 8);
  }
  void FixedLength(unsigned length) {
    for (int s = 28; s >= 0; s--) {
      if (LengthBase[s] <= length) {
        FixedLiteral(257 + s);
        Put(length - LengthBase[s], LengthExtra[s]);
        return;
      }
    }
  }
  void FixedDistance(unsigned distance) {
    for (int s = 29; s >= 0; s--) {
      if (DistanceBase[s] <= distance) {
        PutCode(s, 5);
        Put(distance - DistanceBase[s], DistanceExtra[s]);
        return;
      }
    }
  }
  void FixedCopy(unsigned length, unsigned distance) {
    FixedLength(length);
    FixedDistance(distance);
  }
};
