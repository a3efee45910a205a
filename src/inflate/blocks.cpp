// Huffman-coded blocks: the fixed codes, and the codes a block carries itself.
// Each block builds its tables, decodes its symbols and frees the tables.
#include "inflate/bit_input.h"

namespace {
constexpr unsigned FixedLiteralBits = 7;
constexpr unsigned FixedDistanceBits = 5;
constexpr unsigned CodeLengthBits = 7;
constexpr unsigned MaxLiteralCodes = 286;
constexpr unsigned MaxDistanceCodes = 30;
}  // namespace

int DecodeFixedBlock() {
  WORD lengths[288];
  for (unsigned s = 0; s < 144; s++) lengths[s] = 8;
  for (unsigned s = 144; s < 256; s++) lengths[s] = 9;
  for (unsigned s = 256; s < 280; s++) lengths[s] = 7;
  for (unsigned s = 280; s < 288; s++) lengths[s] = 8;
  CodeEntry* literalTable = nullptr;
  int literalBits = FixedLiteralBits;
  int result = BuildDecodeTable(lengths, 288, 257, LengthBase, LengthExtra, literalTable, literalBits);
  if (result != 0) return result;

  // 30 codes in a space of 32: incomplete, which is expected here.
  for (unsigned s = 0; s < 30; s++) lengths[s] = 5;
  CodeEntry* distanceTable = nullptr;
  int distanceBits = FixedDistanceBits;
  result = BuildDecodeTable(lengths, 30, 0, DistanceBase, DistanceExtra, distanceTable, distanceBits);
  if (result > 1) {
    FreeDecodeTables(literalTable);
    return result;
  }

  result = DecodeSymbols(literalTable, distanceTable, literalBits, distanceBits);
  FreeDecodeTables(literalTable);
  FreeDecodeTables(distanceTable);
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
  CodeEntry* codeTable = nullptr;
  int codeBits = CodeLengthBits;
  int result = BuildDecodeTable(lengths, 19, 19, nullptr, nullptr, codeTable, codeBits);
  if (result != 0) {
    if (result == 1) FreeDecodeTables(codeTable);
    return result;
  }
  if (codeTable == nullptr) return 1;  // no code-length code: no length can be read

  const unsigned total = literalCodes + distanceCodes;
  unsigned i = 0;
  WORD previous = 0;
  while (i < total) {
    if (!NeedBits(bits, count, codeBits)) {
      FreeDecodeTables(codeTable);
      return 1;
    }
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
    if (!NeedBits(bits, count, extraBits)) {
      FreeDecodeTables(codeTable);
      return 1;
    }
    repeat = base + (bits & LowBitMask[extraBits]);
    DropBits(bits, count, extraBits);
    if (i + repeat > total) {
      FreeDecodeTables(codeTable);
      return 1;
    }
    while (repeat--) lengths[i++] = value;
    previous = value;
  }
  FreeDecodeTables(codeTable);
  Sfx.BitBuffer = bits;
  Sfx.BitCount = count;

  CodeEntry* literalTable = nullptr;
  int literalBits = LiteralLookupBits;
  result = BuildDecodeTable(lengths, literalCodes, 257, LengthBase, LengthExtra, literalTable, literalBits);
  if (result != 0) {
    if (result == 1) FreeDecodeTables(literalTable);
    return result;
  }
  CodeEntry* distanceTable = nullptr;
  int distanceBits = DistanceLookupBits;
  result = BuildDecodeTable(lengths + literalCodes, distanceCodes, 0, DistanceBase, DistanceExtra, distanceTable,
                            distanceBits);
  if (result != 0) {
    if (result == 1) FreeDecodeTables(distanceTable);
    FreeDecodeTables(literalTable);
    return result;
  }

  result = DecodeSymbols(literalTable, distanceTable, literalBits, distanceBits);
  FreeDecodeTables(literalTable);
  FreeDecodeTables(distanceTable);
  return result != 0 ? 1 : 0;
}
