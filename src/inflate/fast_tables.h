// Lookup tables for the fast path of DecodeSymbols, made from a block's
// decoding tables: one lookup of the next 11 (literal/length) or 8 (distance)
// input bits gives what the decoding tables give after all their links, up
// to two literals at once, and how far the lookups reach into the input.
// They live in the program's data, not in the local heap.
#pragma once
#include <cstdint>

#include "inflate/inflate.h"

constexpr unsigned FastLiteralBits = 11;
constexpr unsigned FastDistanceBits = 8;

// A literal/length entry:
//   bits 0-3   input bits of the code (of both codes for two literals);
//              bits 4-5 stay 0, so the low six bits are the shift
//   bits 6-10  overhang: how many bits beyond those the lookups needed
//   bits 11-13 extra bits of a length; bit 11 marks two literals
//   bit 14     any other case (end of block, invalid code, a code longer
//              than the lookup): decoded through the decoding tables
//   bit 15     literal
//   bits 16-23 the (first) literal, or bits 16-24 a length's base
//   bits 24-31 the second literal (the first again for one literal)
// A distance entry: bits 0-10 as above, bits 11-14 extra bits, bit 15 any
// other case, bits 16-30 the distance's base.
constexpr uint32_t FastCodeBits = 0x0F;
constexpr unsigned FastOverhangShift = 6;
constexpr uint32_t FastOverhangMask = 0x1F;
constexpr unsigned FastExtraShift = 11;
constexpr unsigned FastPairShift = 11;
constexpr uint32_t FastOther = 1u << 14;
constexpr uint32_t FastLiteral = 1u << 15;
constexpr uint32_t FastDistanceOther = 1u << 15;
constexpr unsigned FastValueShift = 16;

struct FastTables {
  uint32_t literal[1u << FastLiteralBits];
  uint32_t distance[1u << FastDistanceBits];
};

void BuildFastTables(FastTables& fast, const CodeEntry* literalTable, const CodeEntry* distanceTable, int literalBits,
                     int distanceBits);

// DecodeSymbols with fast tables made from the same decoding tables.
int DecodeSymbolsWith(const FastTables& fast, const CodeEntry* literalTable, const CodeEntry* distanceTable,
                      int literalBits, int distanceBits);
