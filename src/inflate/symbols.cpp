// Decoding the symbols of a Huffman-coded block into SlideWindow.
//
// Two paths give the same result. The exact path draws input bytes one at a
// time, just when a field needs them. The fast path runs while at least eight
// input bytes are buffered: it loads the bit buffer 64 bits at a time straight
// from the input block, decodes with lookup tables made from the block's
// decoding tables (fast_tables.h) and keeps track of how far the fields have
// needed input bits; when it stops, the bytes it read beyond what the exact
// path would have drawn are handed back to the input block. The input,
// InputByte, the bit state and the window flushes therefore end up as the
// exact path leaves them.
#include <cstring>

#include "inflate/bit_input.h"
#include "inflate/fast_tables.h"

namespace {

constexpr BYTE OpEndOfBlock = 15;
constexpr BYTE OpLiteral = 16;
constexpr BYTE OpInvalid = 99;
constexpr unsigned FastInputBytes = 8;

enum : int { EndOfBlock = 0, BadCode = 1, InputLow = 2, NextSymbol = 3 };

struct DecodeState {
  uint64_t bits;   // bit buffer; the low `count` bits are the next input bits
  unsigned count;  // bits held
  unsigned pos;    // WindowPos
};

inline const CodeEntry* SubTable(const CodeEntry& link) {
  return static_cast<const CodeEntry*>(LocalNearAddress(link.Value));
}

inline uint64_t Load64(const BYTE* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;  // little-endian host, like the bit order of the stream
}

inline void Copy8(BYTE* to, const BYTE* from) { std::memcpy(to, from, 8); }
inline void Copy4(BYTE* to, const BYTE* from) { std::memcpy(to, from, 4); }
inline void Copy16(BYTE* to, const BYTE* from) { std::memcpy(to, from, 16); }

// One piece of a match: n bytes from `from` to `to` inside the window, with
// the effect of a forward byte-by-byte copy. Writes only the n bytes.
inline void CopyPiece(BYTE* to, const BYTE* from, unsigned n) {
  if (from < to) {
    size_t distance = static_cast<size_t>(to - from);
    if (distance >= 8) {
      // Eight bytes at a time read only bytes that are already final; the
      // last, overlapping group rewrites bytes with the values they have.
      if (n >= 8) {
        unsigned done = 0;
        for (; done + 8 <= n; done += 8) Copy8(to + done, from + done);
        if (done < n) Copy8(to + n - 8, from + n - 8);
      } else if (n >= 4) {
        Copy4(to, from);
        Copy4(to + n - 4, from + n - 4);
      } else {
        while (n--) *to++ = *from++;
      }
    } else if (distance == 1) {
      // A run of one byte value.
      if (n >= 8) {
        uint64_t run = *from * 0x0101010101010101ull;
        unsigned done = 0;
        for (; done + 8 <= n; done += 8) std::memcpy(to + done, &run, 8);
        if (done < n) std::memcpy(to + n - 8, &run, 8);
      } else {
        std::memset(to, *from, n);
      }
    } else {
      while (n--) *to++ = *from++;
    }
  } else if (from > to) {
    std::memmove(to, from, n);  // reading ahead of the writes: a forward copy
  }
  // from == to: distance 32768, every byte is copied onto itself
}

// Copies `length` bytes from `source` to `pos` in pieces that keep both
// positions inside the window; returns the new position.
__attribute__((noinline)) unsigned CopyMatchInPieces(BYTE* window, unsigned pos, unsigned source, unsigned length) {
  while (length > 0) {
    source &= WINDOW_SIZE - 1;
    unsigned piece = WINDOW_SIZE - (source > pos ? source : pos);
    if (piece > length) piece = length;
    length -= piece;
    CopyPiece(window + pos, window + source, piece);
    pos += piece;
    source += piece;
    if (pos == WINDOW_SIZE) {
      FlushWindow(WINDOW_SIZE);
      pos = 0;
    }
  }
  return pos;
}

// The common match: one piece behind WindowPos that does not fill the window.
__attribute__((always_inline)) inline unsigned CopyMatch(BYTE* window, unsigned pos, unsigned source, unsigned length) {
  source &= WINDOW_SIZE - 1;
  if (source < pos && pos + length < WINDOW_SIZE) {
    CopyPiece(window + pos, window + source, length);
    return pos + length;
  }
  return CopyMatchInPieces(window, pos, source, length);
}

inline void PutLiteral(BYTE* window, unsigned& pos, BYTE value) {
  window[pos++] = value;
  if (pos == WINDOW_SIZE) {
    FlushWindow(WINDOW_SIZE);
    pos = 0;
  }
}

// One symbol the exact way. Returns EndOfBlock, BadCode or NextSymbol.
__attribute__((noinline)) int DecodeSymbolExactly(DecodeState& s, const CodeEntry* literalTable, const CodeEntry* distanceTable,
                        unsigned literalBits, unsigned distanceBits, BYTE* window) {
  auto lookup = [&s](const CodeEntry* table, unsigned width, CodeEntry& entry) {
    if (!NeedBits(s.bits, s.count, width)) return false;
    entry = table[s.bits & LowBitMask[width]];
    while (entry.Op > OpLiteral) {
      if (entry.Op == OpInvalid) return false;
      DropBits(s.bits, s.count, entry.Bits);
      unsigned x = entry.Op - OpLiteral;
      if (!NeedBits(s.bits, s.count, x)) return false;
      entry = SubTable(entry)[s.bits & LowBitMask[x]];
    }
    DropBits(s.bits, s.count, entry.Bits);
    return true;
  };

  CodeEntry entry;
  if (!lookup(literalTable, literalBits, entry)) return BadCode;
  if (entry.Op == OpLiteral) {
    PutLiteral(window, s.pos, static_cast<BYTE>(entry.Value));
    return NextSymbol;
  }
  if (entry.Op == OpEndOfBlock) return EndOfBlock;
  unsigned extra = entry.Op;
  if (!NeedBits(s.bits, s.count, extra)) return BadCode;
  unsigned length = entry.Value + (s.bits & LowBitMask[extra]);
  DropBits(s.bits, s.count, extra);

  if (distanceTable == nullptr) return BadCode;
  if (!lookup(distanceTable, distanceBits, entry)) return BadCode;
  extra = entry.Op;
  if (!NeedBits(s.bits, s.count, extra)) return BadCode;
  unsigned source = (s.pos - entry.Value - (s.bits & LowBitMask[extra])) & 0xFFFF;
  DropBits(s.bits, s.count, extra);
  s.pos = CopyMatch(window, s.pos, source, length);
  return NextSymbol;
}

// The low n bits (n up to 16): computed, not looked up, to keep the load off
// the path from one table entry to the next.
inline uint64_t Mask(unsigned n) { return (uint64_t{1} << n) - 1; }

inline void Store64(BYTE* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// A match copy inside the window whose destination ends at least sixteen
// bytes before the end of the window block, sixteen or eight bytes at a time.
// Long copies end with a group that overlaps the one before; short ones and
// runs of a short period write past the match, and the bytes there (older
// window contents that later copies and streams may read) are put back.
// `distance` is how far the source lies behind the destination, or
// SourceClear for a source that the writes do not reach.
constexpr unsigned SourceClear = 16;
inline void CopyWords(BYTE* to, const BYTE* from, unsigned distance, unsigned length) {
  if (distance >= 16 && length <= 16) {
    // One group of sixteen; the bytes it writes past the match are put back.
    BYTE behind[16];
    std::memcpy(behind, to + length, 16);
    Copy16(to, from);
    std::memcpy(to + length, behind, 16);
    return;
  }
  if (distance >= 16) {
    // The same in groups of sixteen where the source lies that far back.
    unsigned done = 0;
    do {
      Copy16(to + done, from + done);
      done += 16;
    } while (done + 16 < length);
    Copy16(to + length - 16, from + length - 16);
    return;
  }
  if (distance >= 8 && length >= 8) {
    // Groups of eight read only bytes that are final; the last group ends
    // with the match and writes some bytes again with the values they have.
    unsigned done = 0;
    do {
      Store64(to + done, Load64(from + done));
      done += 8;
    } while (done + 8 < length);
    Store64(to + length - 8, Load64(from + length - 8));
    return;
  }
  const uint64_t behind = Load64(to + length);
  unsigned done = 0;
  if (distance >= 8) {
    Store64(to, Load64(from));
  } else if (distance == 1) {
    const uint64_t run = *from * 0x0101010101010101ull;
    do {
      Store64(to + done, run);
      done += 8;
    } while (done < length);
  } else {
    // Each group's first `distance` bytes are final; the rest is written
    // again by the next group.
    do {
      Store64(to + done, Load64(from + done));
      done += distance;
    } while (done < length);
  }
  Store64(to + length, behind);
}

// The fast path's bit state between its symbols. Input bits are counted from
// the first bit held when the fast path started. The exact path draws a byte
// when a field needs a bit of it: `ahead` is how far the fields decoded so far
// have needed bits beyond those consumed, so that the bytes the exact path
// would have drawn are known when the fast path stops.
struct FastState {
  uint64_t bits;   // the low `count` bits are the next input bits
  unsigned count;
  int ahead;
  unsigned pos;    // WindowPos
};

struct BlockCodes {
  const CodeEntry* literalTable;
  const CodeEntry* distanceTable;
  unsigned literalBits;
  unsigned distanceBits;
};

inline void Need(FastState& f, int n) { f.ahead = f.ahead > n ? f.ahead : n; }
inline void Drop(FastState& f, unsigned n) {
  f.bits >>= n;
  f.count -= n;
  f.ahead -= static_cast<int>(n);
}

// Through the links of a code longer than its table's width; false for an invalid code.
inline bool FollowLinks(FastState& f, CodeEntry& entry) {
  do {
    if (entry.Op == OpInvalid) return false;
    Drop(f, entry.Bits);
    unsigned x = entry.Op - OpLiteral;
    Need(f, static_cast<int>(x));
    entry = SubTable(entry)[f.bits & Mask(x)];
  } while (entry.Op > OpLiteral);
  return true;
}

// The distance of a match through the decoding tables, then the copy.
__attribute__((noinline)) int MatchThroughTables(FastState& f, const BlockCodes& codes, unsigned length, BYTE* window) {
  if (codes.distanceTable == nullptr) {
    Need(f, 0);
    return BadCode;
  }
  Need(f, static_cast<int>(codes.distanceBits));
  CodeEntry entry = codes.distanceTable[f.bits & LowBitMask[codes.distanceBits]];
  if (entry.Op > OpLiteral && !FollowLinks(f, entry)) return BadCode;
  Drop(f, entry.Bits);
  unsigned extra = entry.Op;
  Need(f, static_cast<int>(extra));
  unsigned source = (f.pos - entry.Value - static_cast<unsigned>(f.bits & Mask(extra))) & 0xFFFF;
  Drop(f, extra);
  f.pos = CopyMatch(window, f.pos, source, length);
  return NextSymbol;
}

// One whole symbol through the decoding tables, with every window check: codes
// longer than the fast lookup, the end of the block, invalid codes, and
// symbols near the window's end. Needs 48 bits in the buffer.
__attribute__((noinline)) int SymbolThroughTables(FastState& f, const BlockCodes& codes, BYTE* window) {
  Need(f, static_cast<int>(codes.literalBits));
  CodeEntry entry = codes.literalTable[f.bits & LowBitMask[codes.literalBits]];
  if (entry.Op > OpLiteral && !FollowLinks(f, entry)) return BadCode;
  Drop(f, entry.Bits);
  if (entry.Op == OpLiteral) {
    PutLiteral(window, f.pos, static_cast<BYTE>(entry.Value));
    return NextSymbol;
  }
  if (entry.Op == OpEndOfBlock) return EndOfBlock;
  // The length's extra bits need no mark of their own: the distance lookup
  // right after them reaches at least as far.
  unsigned extra = entry.Op;
  unsigned length = entry.Value + static_cast<unsigned>(f.bits & Mask(extra));
  Drop(f, extra);
  return MatchThroughTables(f, codes, length, window);
}

// Symbols the fast way while at least eight input bytes are buffered. Returns
// EndOfBlock, BadCode or InputLow; the input and `s` are left exactly as the
// exact path would have left them.
__attribute__((always_inline)) inline int DecodeSymbolsFastBody(DecodeState& s, const FastTables& fast,
                                                                 const BlockCodes& codes, BYTE* window) {
  // Far enough from the window's end that three literals, or a match of 258
  // bytes after one literal with the eight bytes its copy puts back, all fit.
  constexpr unsigned FastPosLimit = WINDOW_SIZE - 262;
  static_assert(FastPosLimit + 3 < WINDOW_SIZE && FastPosLimit + 1 + MaxMatchLength < WINDOW_SIZE);
  static_assert(FastPosLimit + 1 + MaxMatchLength + 8 <= SLIDE_WINDOW_BYTES);
  const BYTE* const start = Sfx.InputCursor;
  const BYTE* const end = start + Sfx.InputCount;
  const BYTE* in = start;
  const unsigned heldAtStart = s.count;
  uint64_t bits = s.bits;
  unsigned count = s.count;  // bits loaded and not consumed: the low six bits
  int ahead = 0;
  unsigned pos = s.pos;
  int result = InputLow;

  // Drops a fast entry's bits; its lookups (and extra bits) needed bits as
  // far as its reach. Returns the bits as they were, for the extra bits.
  auto dropEntry = [&](uint32_t entry) {
    const uint64_t before = bits;
    const int reach = static_cast<int>((entry >> FastReachShift) & FastReachMask);
    bits >>= entry & 63;
    count -= entry;
    ahead = (ahead > reach ? ahead : reach) - static_cast<int>(entry & FastDropBits);
    return before;
  };
  // A length's or distance's value: its base plus the extra bits after its code.
  auto valueOf = [](uint32_t entry, uint64_t before) {
    return (entry >> FastValueShift) +
           static_cast<unsigned>((before & Mask(entry & FastDropBits)) >> ((entry >> FastCodeShift) & FastCodeMask));
  };
  auto roomForRefill = [&] { return end - in >= static_cast<ptrdiff_t>(FastInputBytes); };
  // Tops the buffer up to 56..63 bits. Bits above `count` are the input bits
  // that follow, so topping up leaves the bits already held as they are.
  auto refill = [&] {
    bits |= Load64(in) << (count & 63);
    in += 7 - ((count & 63) >> 3);
    count |= 56;
  };
  auto putLiteral = [&](uint32_t entry) { window[pos++] = static_cast<BYTE>(entry >> FastValueShift); };
  // The slow routines work on the state in memory.
  auto slow = [&](auto routine) {
    FastState f = {bits, count & 63, ahead, pos};
    int r = routine(f);
    bits = f.bits;
    count = f.count;
    ahead = f.ahead;
    pos = f.pos;
    return r;
  };

  if (roomForRefill()) {
    refill();
    // Each symbol's literal/length entry is looked up as soon as the buffer
    // has been topped up for it, before the previous match is copied.
    uint32_t entry = fast.literal[bits & Mask(FastLiteralBits)];
    for (;;) {
      if (pos > FastPosLimit || (entry & FastOther)) {
        result = slow([&](FastState& f) { return SymbolThroughTables(f, codes, window); });
        if (result != NextSymbol) break;
        result = InputLow;
        if (!roomForRefill()) break;
        refill();
        entry = fast.literal[bits & Mask(FastLiteralBits)];
        continue;
      }
      if (entry & FastLiteral) {
        dropEntry(entry);
        putLiteral(entry);
        // At least 45 bits are left: enough for another literal entry, or for
        // a whole length/distance pair of the fast tables.
        entry = fast.literal[bits & Mask(FastLiteralBits)];
        if (entry & FastLiteral) {
          dropEntry(entry);
          putLiteral(entry);
          // At least 34 bits are left: room for a third literal entry.
          entry = fast.literal[bits & Mask(FastLiteralBits)];
          if (entry & FastLiteral) {
            dropEntry(entry);
            putLiteral(entry);
          }
          if (!roomForRefill()) break;
          refill();
          entry = fast.literal[bits & Mask(FastLiteralBits)];
          continue;
        }
        if (entry & FastOther) {
          if (!roomForRefill()) break;
          refill();
          entry = fast.literal[bits & Mask(FastLiteralBits)];
          continue;
        }
      }
      // A length; its extra bits are dropped with its code.
      const unsigned length = valueOf(entry, dropEntry(entry));
      const uint32_t d = fast.distance[bits & Mask(FastDistanceBits)];
      if (d & FastOther) {
        result = slow([&](FastState& f) { return MatchThroughTables(f, codes, length, window); });
        if (result != NextSymbol) break;
        result = InputLow;
        if (!roomForRefill()) break;
        refill();
        entry = fast.literal[bits & Mask(FastLiteralBits)];
        continue;
      }
      const unsigned distance = valueOf(d, dropEntry(d));
      const bool more = roomForRefill();
      if (more) {
        refill();
        entry = fast.literal[bits & Mask(FastLiteralBits)];
      }
      if (distance <= pos) {
        CopyWords(window + pos, window + pos - distance, distance, length);
        pos += length;
      } else {
        // From the older part of the window: in one piece when the source
        // does not wrap and lies clear of what the copy writes (a short
        // match's group of sixteen reaches up to 16 bytes past its start).
        unsigned source = (pos - distance) & (WINDOW_SIZE - 1);
        if (source + length + 16 <= SLIDE_WINDOW_BYTES && source >= pos + length + 16) {
          CopyWords(window + pos, window + source, SourceClear, length);
          pos += length;
        } else {
          pos = CopyMatchInPieces(window, pos, source, length);
        }
      }
      if (!more) break;
    }
  }

  // Hand back what the exact path would not have drawn yet.
  count &= 63;
  const unsigned consumed = heldAtStart + 8 * static_cast<unsigned>(in - start) - count;
  const int mark = static_cast<int>(consumed) + ahead;
  const unsigned drawn = mark > static_cast<int>(heldAtStart) ? (static_cast<unsigned>(mark) - heldAtStart + 7) >> 3 : 0;
  Sfx.InputCursor = const_cast<BYTE*>(start) + drawn;
  Sfx.InputCount = static_cast<int16_t>(end - Sfx.InputCursor);
  if (drawn > 0) Sfx.InputByte = start[drawn - 1];
  s.count = heldAtStart + 8 * drawn - consumed;
  s.bits = bits & ((uint64_t{1} << s.count) - 1);
  s.pos = pos;
  return result;
}

// The same code twice: once for any x86-64 processor, once for those with the
// BMI2 shifts (shifts by a register without flags), chosen at run time.
__attribute__((noinline)) int DecodeSymbolsFastPlain(DecodeState& s, const FastTables& fast, const BlockCodes& codes,
                                                     BYTE* window) {
  return DecodeSymbolsFastBody(s, fast, codes, window);
}
#if defined(__x86_64__)
__attribute__((noinline, target("bmi2"))) int DecodeSymbolsFastBmi2(DecodeState& s, const FastTables& fast,
                                                                     const BlockCodes& codes, BYTE* window) {
  return DecodeSymbolsFastBody(s, fast, codes, window);
}
const bool HasBmi2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") != 0;
}();
#endif

int DecodeSymbolsFast(DecodeState& s, const FastTables& fast, const BlockCodes& codes, BYTE* window) {
#if defined(__x86_64__)
  if (HasBmi2) return DecodeSymbolsFastBmi2(s, fast, codes, window);
#endif
  return DecodeSymbolsFastPlain(s, fast, codes, window);
}

}  // namespace

int DecodeSymbols(const CodeEntry* literalTable, const CodeEntry* distanceTable, int literalBits, int distanceBits) {
  static FastTables fast;
  if (literalTable != nullptr) BuildFastTables(fast, literalTable, distanceTable, literalBits, distanceBits);
  return DecodeSymbolsWith(fast, literalTable, distanceTable, literalBits, distanceBits);
}

int DecodeSymbolsWith(const FastTables& fast, const CodeEntry* literalTable, const CodeEntry* distanceTable,
                      int literalBits, int distanceBits) {
  if (literalTable == nullptr) return 1;  // no symbol can be decoded
  BYTE* const window = Sfx.SlideWindow;
  DecodeState s = {Sfx.BitBuffer, Sfx.BitCount, Sfx.WindowPos};
  for (;;) {
    int result;
    if (Sfx.InputCount >= static_cast<int>(FastInputBytes)) {
      const BlockCodes codes = {literalTable, distanceTable, static_cast<unsigned>(literalBits),
                                static_cast<unsigned>(distanceBits)};
      result = DecodeSymbolsFast(s, fast, codes, window);
      if (result == InputLow) continue;
    } else {
      result = DecodeSymbolExactly(s, literalTable, distanceTable, literalBits, distanceBits, window);
      if (result == NextSymbol) continue;
    }
    if (result == BadCode) return 1;
    Sfx.BitBuffer = static_cast<DWORD>(s.bits);
    Sfx.BitCount = static_cast<WORD>(s.count);
    Sfx.WindowPos = static_cast<WORD>(s.pos);
    return 0;
  }
}
