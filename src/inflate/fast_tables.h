// Lookup tables for the fast path of DecodeSymbols, made from a block's
// decoding tables: one lookup of the next 11 (literal/length) or 8 (distance)
// input bits gives what the decoding tables give after all their links, and
// how far the lookups reach into the input.
// They live in the program's data, not in the local heap.
#pragma once
#include <cstdint>

#include "inflate/inflate.h"

constexpr unsigned FastLiteralBits = 11;
constexpr unsigned FastDistanceBits = 8;

// A literal/length entry:
//   bits 0-4   input bits to drop: the code and a length's extra bits;
//              bit 5 stays 0 in every entry that is dropped, so the low
//              six bits are the shift
//   bit 5      any other case (end of block, invalid code, a code longer
//              than the lookup): decoded through the decoding tables
//   bits 6-10  how far the lookups needed input bits, from the entry's start
//   bits 11-14 a length's own code bits (its extra bits follow them)
//   bit 15     literal
//   bits 16-23 the literal, or bits 16-24 a length's base
// A distance entry: the same bits 0-14 (the reach counting the extra bits
// too), bits 16-30 the distance's base.
constexpr uint32_t FastDropBits = 0x1F;
constexpr uint32_t FastOther = 1u << 5;
constexpr unsigned FastReachShift = 6;
constexpr uint32_t FastReachMask = 0x1F;
constexpr unsigned FastCodeShift = 11;
constexpr uint32_t FastCodeMask = 0x0F;
constexpr uint32_t FastLiteral = 1u << 15;
constexpr unsigned FastValueShift = 16;

// A refill tops the buffer up to at least 56 bits: a whole match (length code
// and extra bits, distance code and extra bits) decodes without another.
static_assert(2 * MaxCodeBits + MaxLengthExtraBits + MaxDistanceExtraBits <= 56);
// What one entry drops, how far it reaches and its code's length fit their fields.
static_assert(FastLiteralBits + MaxLengthExtraBits <= FastDropBits);
static_assert(FastDistanceBits + MaxDistanceExtraBits <= FastDropBits);
static_assert(MaxCodeBits + MaxDistanceExtraBits <= FastReachMask);
static_assert(MaxCodeBits <= FastCodeMask);
static_assert(MaxMatchLength < (1u << 9) && 24577 < (1u << 15));  // bases in bits 16-24 and 16-30

struct FastTables {
  uint32_t literal[1u << FastLiteralBits];
  uint32_t distance[1u << FastDistanceBits];
};

void BuildFastTables(FastTables& fast, const CodeEntry* literalTable, const CodeEntry* distanceTable, int literalBits,
                     int distanceBits);

// DecodeSymbols with fast tables made from the same decoding tables.
int DecodeSymbolsWith(const FastTables& fast, const CodeEntry* literalTable, const CodeEntry* distanceTable,
                      int literalBits, int distanceBits);
