// Huffman-coded blocks: the fixed codes, and the codes a block carries itself.
// Each block builds its tables, decodes its symbols and frees the tables.
#include "inflate/bit_input.h"
#include "inflate/fast_tables.h"

namespace {
constexpr unsigned FixedLiteralBits = 7;
constexpr unsigned FixedDistanceBits = 5;
constexpr unsigned CodeLengthBits = 7;
constexpr unsigned MaxLiteralCodes = 286;
constexpr unsigned MaxDistanceCodes = 30;

// The tables a block holds. Whatever is still held when the block is left is
// freed, literal/length table first: on the block's own ways out, and also
// when an abort (read error, write error, confirmed cancel, out of memory)
// unwinds through it, so that no table outlives its block.
struct BlockTables {
  CodeEntry* literal = nullptr;
  CodeEntry* distance = nullptr;
  CodeEntry* codeLengths = nullptr;
  BlockTables() = default;
  BlockTables(const BlockTables&) = delete;
  BlockTables& operator=(const BlockTables&) = delete;
  ~BlockTables() {
    FreeDecodeTables(literal);
    FreeDecodeTables(distance);
    FreeDecodeTables(codeLengths);
  }
};

void FreeCodeLengthTable(BlockTables& tables) {
  FreeDecodeTables(tables.codeLengths);
  tables.codeLengths = nullptr;
}
}  // namespace

int DecodeFixedBlock() {
  WORD lengths[288];
  for (unsigned s = 0; s < 144; s++) lengths[s] = 8;
  for (unsigned s = 144; s < 256; s++) lengths[s] = 9;
  for (unsigned s = 256; s < 280; s++) lengths[s] = 7;
  for (unsigned s = 280; s < 288; s++) lengths[s] = 8;
  BlockTables tables;
  int literalBits = FixedLiteralBits;
  int result = BuildDecodeTable(lengths, 288, 257, LengthBase, LengthExtra, tables.literal, literalBits);
  if (result != 0) return result;

  // 30 codes in a space of 32: incomplete, which is expected here.
  for (unsigned s = 0; s < 30; s++) lengths[s] = 5;
  int distanceBits = FixedDistanceBits;
  result = BuildDecodeTable(lengths, 30, 0, DistanceBase, DistanceExtra, tables.distance, distanceBits);
  if (result > 1) return result;

  // The fixed codes' tables are the same in every block: their fast lookup
  // is made once.
  static FastTables fixedFast;
  static bool fixedFastMade = false;
  if (!fixedFastMade) {
    BuildFastTables(fixedFast, tables.literal, tables.distance, literalBits, distanceBits);
    fixedFastMade = true;
  }
  result = DecodeSymbolsWith(fixedFast, tables.literal, tables.distance, literalBits, distanceBits);
  return result != 0 ? 1 : 0;
}

int DecodeDynamicBlock() {
  DWORD bits = Sfx.BitBuffer;
  WORD count = Sfx.BitCount;

  if (!NeedBits(bits, count, 5)) return 1;
  unsigned literalCodes = 257 + (bits & 0x1F);
  DropBits(bits, count, 5);
  if (!NeedBits(bits, count, 5)) return 1;
  unsigned distanceCodes = 1 + (bits & 0x1F);
  DropBits(bits, count, 5);
  if (!NeedBits(bits, count, 4)) return 1;
  unsigned lengthCodes = 4 + (bits & 0x0F);
  DropBits(bits, count, 4);
  if (literalCodes > MaxLiteralCodes || distanceCodes > MaxDistanceCodes) return 1;

  // Literal/length and distance lengths form one sequence.
  WORD lengths[MaxLiteralCodes + MaxDistanceCodes];
  for (unsigned j = 0; j < 19; j++) {
    if (j < lengthCodes) {
      if (!NeedBits(bits, count, 3)) return 1;
      lengths[CodeLengthOrder[j]] = static_cast<WORD>(bits & 7);
      DropBits(bits, count, 3);
    } else {
      lengths[CodeLengthOrder[j]] = 0;
    }
  }
  BlockTables tables;
  int codeBits = CodeLengthBits;
  int result = BuildDecodeTable(lengths, 19, 19, nullptr, nullptr, tables.codeLengths, codeBits);
  if (result != 0) return result;
  const CodeEntry* codeTable = tables.codeLengths;
  if (codeTable == nullptr) return 1;  // no code-length code: no length can be read

  const unsigned total = literalCodes + distanceCodes;
  unsigned i = 0;
  WORD previous = 0;
  while (i < total) {
    if (!NeedBits(bits, count, codeBits)) return 1;
    const CodeEntry& entry = codeTable[bits & LowBitMask[codeBits]];
    DropBits(bits, count, entry.Bits);
    WORD symbol = entry.Value;
    if (symbol < 16) {
      lengths[i++] = symbol;
      previous = symbol;
      continue;
    }
    unsigned repeat;
    WORD value;
    unsigned extraBits, base;
    if (symbol == 16) {
      extraBits = 2, base = 3, value = previous;
    } else if (symbol == 17) {
      extraBits = 3, base = 3, value = 0;
    } else {
      extraBits = 7, base = 11, value = 0;
    }
    if (!NeedBits(bits, count, extraBits)) return 1;
    repeat = base + (bits & LowBitMask[extraBits]);
    DropBits(bits, count, extraBits);
    if (i + repeat > total) return 1;
    while (repeat--) lengths[i++] = value;
    previous = value;
  }
  FreeCodeLengthTable(tables);
  Sfx.BitBuffer = bits;
  Sfx.BitCount = count;

  int literalBits = LiteralLookupBits;
  result = BuildDecodeTable(lengths, literalCodes, 257, LengthBase, LengthExtra, tables.literal, literalBits);
  if (result != 0) return result;
  int distanceBits = DistanceLookupBits;
  result = BuildDecodeTable(lengths + literalCodes, distanceCodes, 0, DistanceBase, DistanceExtra, tables.distance,
                            distanceBits);
  if (result != 0) {
    FreeDecodeTables(tables.distance);  // the distance table goes first here
    tables.distance = nullptr;
    return result;
  }

  result = DecodeSymbols(tables.literal, tables.distance, literalBits, distanceBits);
  return result != 0 ? 1 : 0;
}
