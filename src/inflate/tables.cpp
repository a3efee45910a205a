// The inflater's constant tables and the decoding table builder: canonical
// Huffman codes turned into a root table of `bits` index bits with chained
// sub-tables, every table in a local block of its own.
#include <cstdint>

#include "base/abort.h"
#include "inflate/inflate.h"

const WORD LowBitMask[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                             0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};
// Literal/length symbols 257..287; 286 and 287 get the invalid-code marker 99.
const WORD LengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const WORD LengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                              3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
const WORD DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const WORD DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const WORD CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

namespace {

constexpr int MaxCodeLength = 15;
constexpr BYTE OpEndOfBlock = 15;
constexpr BYTE OpLiteral = 16;
constexpr BYTE OpLink = 16;  // a link's Op is this plus its sub-table's index bits
constexpr BYTE OpInvalid = 99;

// A table block: its link entry, then 2^indexBits entries. Null when the local
// heap cannot hold it; a size beyond 16 bits can never be held.
CodeEntry* AllocateTableBlock(int indexBits) {
  uint32_t bytes = ((uint32_t{1} << indexBits) + 1) * sizeof(CodeEntry);
  if (bytes > 0xFFFF) return nullptr;
  return static_cast<CodeEntry*>(LocalAlloc(LMEM_ZEROINIT, static_cast<UINT>(bytes)));
}

CodeEntry* TableAt(WORD reference) { return static_cast<CodeEntry*>(LocalNearAddress(reference)); }

}  // namespace

int BuildDecodeTable(const WORD* lengths, UINT n, UINT simpleCount, const WORD* baseList, const WORD* extraList,
                     CodeEntry*& table, int& bits) {
  // Lengths are 0 to 15; anything longer is counted as 16, which no caller produces.
  auto lengthOf = [lengths](unsigned s) { return lengths[s] <= MaxCodeLength ? lengths[s] : MaxCodeLength + 1; };
  WORD count[MaxCodeLength + 2] = {};
  for (unsigned s = 0; s < n; s++) count[lengthOf(s)]++;
  if (count[0] == n) {
    table = nullptr;
    bits = 0;
    return 0;
  }

  int shortest = 1;
  while (count[shortest] == 0) shortest++;
  int longest = MaxCodeLength + 1;
  while (count[longest] == 0) longest--;
  int l = bits;
  if (l < shortest) l = shortest;
  if (l > longest) l = longest;
  bits = l;

  // The code space: over-subscribed sets are refused, the free space of an
  // incomplete one becomes extra codes of the longest length.
  int32_t slack = int32_t{1} << shortest;
  for (int len = shortest; len < longest; len++) {
    slack -= count[len];
    if (slack < 0) return 2;
    slack *= 2;
  }
  slack -= count[longest];
  if (slack < 0) return 2;
  count[longest] = static_cast<WORD>(count[longest] + slack);

  // The coded symbols by length, and by symbol within a length.
  WORD offset[MaxCodeLength + 2] = {};
  for (int len = 1; len < longest; len++) offset[len + 1] = static_cast<WORD>(offset[len] + count[len]);
  WORD values[288];
  unsigned used = 0;
  for (unsigned s = 0; s < n; s++) {
    if (lengths[s] != 0) {
      values[offset[lengthOf(s)]++] = static_cast<WORD>(s);
      used++;
    }
  }

  // Walk the codes in canonical order. `code` holds a code with its first bit
  // in bit 0; `w` is the number of code bits the tables above the current
  // level cover.
  CodeEntry* levelTable[MaxCodeLength + 1] = {};
  unsigned levelSize[MaxCodeLength + 1] = {};
  unsigned levelCode[MaxCodeLength + 2] = {};
  int level = -1;
  int w = -l;
  unsigned p = 0;
  unsigned code = 0;
  CodeEntry work = {0, 0, 0};
  CodeEntry* current = nullptr;
  unsigned currentSize = 0;
  CodeEntry* lastBlock = nullptr;
  for (int k = shortest; k <= longest; k++) {
    for (unsigned remaining = count[k]; remaining > 0; remaining--) {
      unsigned left = remaining - 1;  // codes of this length after this one
      while (k > w + l) {
        level++;
        w += l;
        int limit = longest - w < l ? longest - w : l;
        int j = k - w;
        if ((uint32_t{1} << j) > left + 1 && j < limit) {
          // Grow the table while the codes that follow fill it better.
          uint32_t spare = (uint32_t{1} << j) - (left + 1);
          for (int len = k + 1;; len++) {
            j++;
            if (j == limit) break;
            spare *= 2;
            if (spare <= count[len]) break;
            spare -= count[len];
          }
        }
        CodeEntry* block = AllocateTableBlock(j);
        if (block == nullptr) {
          if (level > 0) {
            FreeDecodeTables(table);
            table = nullptr;  // the caller must not free the chain again
          }
          FailWithMessage(OutOfMemoryText);
        }
        CodeEntry* fresh = block + 1;
        if (lastBlock == nullptr)
          table = fresh;
        else
          lastBlock->Value = LocalNearOffset(fresh);
        block->Value = 0;
        lastBlock = block;
        levelTable[level] = fresh;
        levelSize[level] = 1u << j;
        current = fresh;
        currentSize = 1u << j;
        if (level > 0) {
          levelCode[level] = code;
          work.Op = static_cast<BYTE>(OpLink + j);
          work.Bits = static_cast<BYTE>(l);
          work.Value = LocalNearOffset(fresh);
          levelTable[level - 1][(code >> (w - l)) & (levelSize[level - 1] - 1)] = work;
        }
      }

      work.Bits = static_cast<BYTE>(k - w);
      if (p == used) {
        work.Op = OpInvalid;  // Value stays as it was
      } else {
        WORD s = values[p++];
        if (s < simpleCount) {
          work.Op = s < 256 ? OpLiteral : OpEndOfBlock;
          work.Value = s;
        } else {
          work.Op = LOBYTE(extraList[s - simpleCount]);
          work.Value = baseList[s - simpleCount];
        }
      }
      for (unsigned i = code >> w; i < currentSize; i += 1u << (k - w)) current[i] = work;

      // The next code of k bits, in arrival order.
      unsigned bit = 1u << (k - 1);
      while (code & bit) {
        code ^= bit;
        bit >>= 1;
      }
      code ^= bit;
      while ((code & ((1u << w) - 1)) != levelCode[level]) {
        level--;
        w -= l;
      }
    }
  }
  return (slack != 0 && longest != 1) ? 1 : 0;
}

int FreeDecodeTables(CodeEntry* table) {
  while (table != nullptr) {
    CodeEntry* block = table - 1;
    WORD next = block->Value;
    LocalFree(block);
    table = next ? TableAt(next) : nullptr;
  }
  return 0;
}
