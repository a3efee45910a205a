// Inflate: the raw deflate decoder for archive entries and the built-in texts.
#pragma once
#include "base/sfx_state.h"

// One decoding table entry. A link's Value is the sub-table's near offset in
// the local heap segment (LocalNearOffset of its first entry).
struct CodeEntry {
  BYTE Op;
  BYTE Bits;
  WORD Value;
};
static_assert(sizeof(CodeEntry) == 4);

// Limits of the deflate format (RFC 1951) the decoder's bit budgets rest on.
constexpr unsigned MaxCodeBits = 15;           // longest Huffman code
constexpr unsigned MaxLengthExtraBits = 5;     // extra bits of a length
constexpr unsigned MaxDistanceExtraBits = 13;  // extra bits of a distance
constexpr unsigned MaxMatchLength = 258;
constexpr unsigned MaxNeedBits = 16;  // most bits asked for at once: a stored block's length

constexpr int LiteralLookupBits = 9;
constexpr int DistanceLookupBits = 6;
extern const WORD LowBitMask[17];
extern const WORD LengthBase[31];
extern const WORD LengthExtra[31];
extern const WORD DistanceBase[30];
extern const WORD DistanceExtra[30];
extern const WORD CodeLengthOrder[19];

int Inflate();
int DecodeBlock(WORD& last);
int CopyStoredBlock();
int BuildDecodeTable(const WORD* lengths, UINT n, UINT simpleCount, const WORD* baseList, const WORD* extraList,
                     CodeEntry*& table, int& bits);
int FreeDecodeTables(CodeEntry* table);
int DecodeFixedBlock();
int DecodeDynamicBlock();
int DecodeSymbols(const CodeEntry* literalTable, const CodeEntry* distanceTable, int literalBits, int distanceBits);
