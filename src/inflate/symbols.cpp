// Decoding the symbols of a Huffman-coded block into SlideWindow.
//
// Two paths give the same result. The exact path draws input bytes one at a
// time, just when a field needs them. The fast path runs while at least eight
// input bytes are buffered: it loads the bit buffer 64 bits at a time straight
// from the input block and keeps `mark`, the furthest bit position any field
// has needed so far; when it stops, the bytes it read beyond what the exact
// path would have drawn are handed back to the input block. The input,
// InputByte and the bit state therefore end up as the exact path leaves them.
#include <cstring>

#include "inflate/bit_input.h"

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

// Copies `length` bytes from `source` to WindowPos in pieces that keep both
// positions inside the window.
__attribute__((noinline)) void CopyMatchInPieces(BYTE* window, unsigned& pos, unsigned source, unsigned length) {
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
}

// The common match: one piece behind WindowPos that does not fill the window.
__attribute__((always_inline)) inline unsigned CopyMatch(BYTE* window, unsigned pos, unsigned source, unsigned length) {
  source &= WINDOW_SIZE - 1;
  if (source < pos && pos + length < WINDOW_SIZE) {
    CopyPiece(window + pos, window + source, length);
    return pos + length;
  }
  CopyMatchInPieces(window, pos, source, length);
  return pos;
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

// Symbols the fast way while at least eight input bytes are buffered. Returns
// EndOfBlock, BadCode or InputLow; the input and `s` are left exactly as the
// exact path would have left them.
__attribute__((noinline)) int DecodeSymbolsFast(DecodeState& s, const CodeEntry* literalTable, const CodeEntry* distanceTable,
                      unsigned literalBits, unsigned distanceBits, BYTE* window) {
  const BYTE* const start = Sfx.InputCursor;
  const BYTE* const end = start + Sfx.InputCount;
  const BYTE* in = start;
  const unsigned heldAtStart = s.count;
  uint64_t bits = s.bits;
  unsigned count = s.count;  // bits loaded and not consumed
  unsigned pos = s.pos;
  uint32_t consumed = 0;     // bits consumed since the start
  uint32_t mark = heldAtStart;  // the furthest position (from the start) any field has needed
  const uint64_t literalMask = LowBitMask[literalBits];
  const uint64_t distanceMask = LowBitMask[distanceBits];
  int result;

  auto need = [&](unsigned n) {
    uint32_t reach = consumed + n;
    mark = reach > mark ? reach : mark;
  };
  auto drop = [&](unsigned n) {
    bits >>= n;
    count -= n;
    consumed += n;
  };
  // Through the links of a code longer than its table's width; false for an invalid code.
  auto followLinks = [&](CodeEntry& entry) {
    do {
      if (entry.Op == OpInvalid) return false;
      drop(entry.Bits);
      unsigned x = entry.Op - OpLiteral;
      need(x);
      entry = SubTable(entry)[bits & Mask(x)];
    } while (entry.Op > OpLiteral);
    return true;
  };

  // Tops the buffer up to 56..63 bits: enough for a whole length/distance
  // pair. Bits above `count` are the input bits that follow, so topping up
  // leaves the bits already held as they are.
  auto refill = [&] {
    bits |= Load64(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
  };
  auto roomForRefill = [&] { return end - in >= static_cast<ptrdiff_t>(FastInputBytes); };

  if (!roomForRefill()) {
    result = InputLow;
  } else {
    refill();
    // Every symbol starts with a lookup of the literal/length code; it is made
    // as early as the bits allow.
    need(literalBits);
    CodeEntry entry = literalTable[bits & literalMask];
    for (;;) {
      if (entry.Op > OpLiteral && !followLinks(entry)) {
        result = BadCode;
        break;
      }
      drop(entry.Bits);
      if (entry.Op == OpLiteral) {
        // At least 41 bits are left: enough to look the next symbol up first.
        BYTE value = static_cast<BYTE>(entry.Value);
        need(literalBits);
        entry = literalTable[bits & literalMask];
        window[pos++] = value;
        if (pos == WINDOW_SIZE) {
          FlushWindow(WINDOW_SIZE);
          pos = 0;
        }
        if (!roomForRefill()) {
          result = InputLow;
          break;
        }
        refill();
        continue;
      }
      if (entry.Op == OpEndOfBlock) {
        result = EndOfBlock;
        break;
      }
      // The length's extra bits need no mark of their own: the distance
      // lookup right after them reaches at least as far.
      unsigned extra = entry.Op;
      unsigned length = entry.Value + static_cast<unsigned>(bits & Mask(extra));
      drop(extra);

      if (distanceTable == nullptr) {
        need(0);
        result = BadCode;
        break;
      }
      need(distanceBits);
      entry = distanceTable[bits & distanceMask];
      if (entry.Op > OpLiteral && !followLinks(entry)) {
        result = BadCode;
        break;
      }
      drop(entry.Bits);
      extra = entry.Op;
      need(extra);
      unsigned source = (pos - entry.Value - static_cast<unsigned>(bits & Mask(extra))) & 0xFFFF;
      drop(extra);
      pos = CopyMatch(window, pos, source, length);
      if (!roomForRefill()) {
        result = InputLow;
        break;
      }
      refill();
      need(literalBits);
      entry = literalTable[bits & literalMask];
    }
  }

  // Hand back what the exact path would not have drawn yet.
  uint32_t drawn = mark > heldAtStart ? (mark - heldAtStart + 7) >> 3 : 0;
  Sfx.InputCursor = const_cast<BYTE*>(start) + drawn;
  Sfx.InputCount = static_cast<int16_t>(end - Sfx.InputCursor);
  if (drawn > 0) Sfx.InputByte = start[drawn - 1];
  s.count = heldAtStart + 8 * drawn - consumed;
  s.bits = bits & ((uint64_t{1} << s.count) - 1);
  s.pos = pos;
  return result;
}

}  // namespace

int DecodeSymbols(const CodeEntry* literalTable, const CodeEntry* distanceTable, int literalBits, int distanceBits) {
  if (literalTable == nullptr) return 1;  // no symbol can be decoded
  BYTE* const window = Sfx.SlideWindow;
  DecodeState s = {Sfx.BitBuffer, Sfx.BitCount, Sfx.WindowPos};
  for (;;) {
    int result;
    if (Sfx.InputCount >= static_cast<int>(FastInputBytes)) {
      result = DecodeSymbolsFast(s, literalTable, distanceTable, literalBits, distanceBits, window);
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
