// Building the fast path's lookup tables from a block's decoding tables. Each
// entry is found by running the decoding tables' own lookup on its index, so
// the fast path decodes what the design's lookup decodes, and an index whose
// code is invalid or longer than the lookup falls back to that lookup.
#include "inflate/fast_tables.h"

#include <cstring>

#include "win16.h"

namespace {

constexpr BYTE OpLiteral = 16;
constexpr BYTE OpInvalid = 99;
constexpr unsigned MaxLengthExtra = 5;
constexpr unsigned MaxDistanceExtra = 13;

uint32_t LowBits(unsigned n) { return (uint32_t{1} << n) - 1; }

const CodeEntry* SubTable(const CodeEntry& link) { return static_cast<const CodeEntry*>(LocalNearAddress(link.Value)); }

// The design's lookup of the code in the low `indexBits` bits of `index`, for
// a root table of `width` bits: the entry, the bits it accounts for, and the
// furthest bit the lookup asks for. False when the code is invalid or takes
// more than `indexBits` bits.
bool Resolve(const CodeEntry* table, unsigned width, uint32_t index, unsigned indexBits, CodeEntry& entry,
             unsigned& used, unsigned& reach) {
  entry = table[index & LowBits(width)];
  used = 0;
  reach = width;
  while (entry.Op > OpLiteral) {
    if (entry.Op == OpInvalid) return false;
    used += entry.Bits;
    unsigned x = entry.Op - OpLiteral;
    if (used + x > reach) reach = used + x;
    if (used >= indexBits) return false;
    entry = SubTable(entry)[(index >> used) & LowBits(x)];
  }
  used += entry.Bits;
  return used <= indexBits;
}

uint32_t Entry(unsigned code, unsigned extra, unsigned reach, uint32_t value) {
  return (code + extra) | (reach << FastReachShift) | (code << FastCodeShift) | (value << FastValueShift);
}

inline uint32_t LiteralLengthEntry(const CodeEntry& e, unsigned used, unsigned reach) {
  if (e.Op == OpLiteral && e.Value < 256)
    return used | (reach << FastReachShift) | FastLiteral | (uint32_t{e.Value} << FastValueShift);
  if (e.Op <= MaxLengthExtra && e.Value < 512) return Entry(used, e.Op, reach, e.Value);
  return FastOther;
}

// The extra bits of a distance are needed as they are read.
inline uint32_t DistanceEntry(const CodeEntry& e, unsigned used, unsigned reach) {
  if (e.Op <= MaxDistanceExtra && e.Value < 32768) {
    unsigned total = used + e.Op;
    return Entry(used, e.Op, reach > total ? reach : total, e.Value);
  }
  return FastOther;
}

template <typename Encode>
void Fill(uint32_t* fast, unsigned fastBits, const CodeEntry* table, int width, uint32_t other, Encode encode) {
  const uint32_t size = uint32_t{1} << fastBits;
  if (table == nullptr || width <= 0 || static_cast<unsigned>(width) > fastBits) {
    for (uint32_t i = 0; i < size; i++) fast[i] = other;
    return;
  }
  // The root's entries, repeated for the index bits above the root's width;
  // links are resolved for each of their repeats.
  const uint32_t rootSize = uint32_t{1} << width;
  uint32_t links[1u << FastLiteralBits];
  uint32_t linkCount = 0;
  for (uint32_t i = 0; i < rootSize; i++) {
    const CodeEntry& e = table[i];
    if (e.Op == OpInvalid) {
      fast[i] = other;
    } else if (e.Op > OpLiteral) {
      links[linkCount++] = i;
    } else {
      fast[i] = encode(e, e.Bits, static_cast<unsigned>(width));
    }
  }
  for (uint32_t at = rootSize; at < size; at += rootSize) std::memcpy(fast + at, fast, rootSize * sizeof *fast);
  for (uint32_t n = 0; n < linkCount; n++) {
    for (uint32_t i = links[n]; i < size; i += rootSize) {
      CodeEntry e;
      unsigned used, reach;
      fast[i] = Resolve(table, static_cast<unsigned>(width), i, fastBits, e, used, reach) ? encode(e, used, reach) : other;
    }
  }
}

}  // namespace

void BuildFastTables(FastTables& fast, const CodeEntry* literalTable, const CodeEntry* distanceTable, int literalBits,
                     int distanceBits) {
  Fill(fast.literal, FastLiteralBits, literalTable, literalBits, FastOther,
       [](const CodeEntry& e, unsigned used, unsigned reach) { return LiteralLengthEntry(e, used, reach); });
  Fill(fast.distance, FastDistanceBits, distanceTable, distanceBits, FastOther,
       [](const CodeEntry& e, unsigned used, unsigned reach) { return DistanceEntry(e, used, reach); });
}
