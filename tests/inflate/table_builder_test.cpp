// The decoding table builder: widths, results, table blocks and their order.
#include <gtest/gtest.h>

#include "inflate_harness.h"

namespace {

class TableBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel::ResetLocalHeap();
    kernel::RecordLocalHeap(true);
  }
  void TearDown() override { kernel::RecordLocalHeap(false); }
  static std::vector<uint32_t> AllocatedSizes() {
    std::vector<uint32_t> sizes;
    for (const auto& e : kernel::LocalHeapLog())
      if (e.allocated) sizes.push_back(e.bytes);
    return sizes;
  }
};

std::vector<WORD> FixedLiteralLengths() {
  std::vector<WORD> lengths(288);
  for (unsigned s = 0; s < 288; s++) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  return lengths;
}

TEST_F(TableBuilder, FixedLiteralCodeTakes105BlocksInCodeOrder) {
  auto lengths = FixedLiteralLengths();
  CodeEntry* table = nullptr;
  int bits = 7;
  ASSERT_EQ(BuildDecodeTable(lengths.data(), 288, 257, LengthBase, LengthExtra, table, bits), 0);
  EXPECT_EQ(bits, 7);
  auto sizes = AllocatedSizes();
  ASSERT_EQ(sizes.size(), 105u);
  EXPECT_EQ(sizes[0], 129u * 4);
  uint32_t total = 0;
  for (uint32_t s : sizes) total += s;
  EXPECT_EQ(total, 1988u);
  // The 8-bit codes come before the 9-bit ones, so all 76 two-entry tables
  // are made before the 28 four-entry tables.
  for (size_t i = 1; i < sizes.size(); i++) EXPECT_EQ(sizes[i], (i <= 76 ? 3u : 5u) * 4) << i;

  // Symbol 256 is the 7-bit code 0000000; 'A' (65) the 8-bit code 0x30 + 65.
  EXPECT_EQ(table[0].Op, 15);
  EXPECT_EQ(table[0].Bits, 7);
  unsigned code = 0x30 + 65, reversed = 0;
  for (int i = 0; i < 8; i++) reversed |= ((code >> (7 - i)) & 1) << i;
  const CodeEntry& link = table[reversed & 0x7F];
  ASSERT_EQ(link.Op, 16 + 1);
  EXPECT_EQ(link.Bits, 7);
  const CodeEntry* sub = static_cast<const CodeEntry*>(LocalNearAddress(link.Value));
  EXPECT_EQ(sub[reversed >> 7].Op, 16);
  EXPECT_EQ(sub[reversed >> 7].Value, 65);
  EXPECT_EQ(sub[reversed >> 7].Bits, 1);

  FreeDecodeTables(table);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
}

TEST_F(TableBuilder, FixedDistanceCodeIsIncompleteWithTwoInvalidEntries) {
  std::vector<WORD> lengths(30, 5);
  CodeEntry* table = nullptr;
  int bits = 5;
  EXPECT_EQ(BuildDecodeTable(lengths.data(), 30, 0, DistanceBase, DistanceExtra, table, bits), 1);
  EXPECT_EQ(bits, 5);
  EXPECT_EQ(AllocatedSizes(), std::vector<uint32_t>{33 * 4});
  // Codes 30 (11110) and 31 (11111), arriving first bit first: indices 15 and 31.
  for (unsigned index : {15u, 31u}) {
    EXPECT_EQ(table[index].Op, 99);
    EXPECT_EQ(table[index].Value, 24577);
    EXPECT_EQ(table[index].Bits, 5);
  }
  EXPECT_EQ(table[0].Value, 1);  // code 00000: distance symbol 0
  FreeDecodeTables(table);
}

TEST_F(TableBuilder, SmallSets) {
  struct Case {
    std::vector<WORD> lengths;
    int result;
    size_t blocks;
  };
  const Case cases[] = {
      {{1}, 0, 1},           // one 1-bit code: accepted, the other pattern invalid
      {{1, 1}, 0, 1},        // complete
      {{1, 1, 1}, 2, 0},     // over-subscribed: nothing allocated
      {{0, 0, 0}, 0, 0},     // no codes: no table
      {{2, 2, 2}, 1, 1},     // incomplete
      {{1, 2, 3, 3}, 0, 1},  // complete
  };
  for (const Case& c : cases) {
    kernel::RecordLocalHeap(true);
    CodeEntry* table = reinterpret_cast<CodeEntry*>(1);
    int bits = 7;
    int result = BuildDecodeTable(c.lengths.data(), static_cast<UINT>(c.lengths.size()), 19, nullptr, nullptr, table, bits);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(AllocatedSizes().size(), c.blocks);
    if (c.blocks) FreeDecodeTables(table);
    if (c.lengths == std::vector<WORD>{0, 0, 0}) {
      EXPECT_EQ(table, nullptr);
      EXPECT_EQ(bits, 0);
    }
  }
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
}

TEST_F(TableBuilder, SingleOneBitCodeHasAnInvalidTwin) {
  WORD lengths[] = {0, 1};
  CodeEntry* table = nullptr;
  int bits = 7;
  ASSERT_EQ(BuildDecodeTable(lengths, 2, 19, nullptr, nullptr, table, bits), 0);
  EXPECT_EQ(bits, 1);
  EXPECT_EQ(table[0].Op, 16);
  EXPECT_EQ(table[0].Value, 1);
  EXPECT_EQ(table[1].Op, 99);
  FreeDecodeTables(table);
}

TEST_F(TableBuilder, WidthFollowsTheCodes) {
  // Wanted 9, codes of at most 6 bits: 6. Wanted 7, shortest code 8 bits: 8.
  std::vector<WORD> upToSix = {1, 2, 3, 4, 5, 6, 6};
  CodeEntry* table = nullptr;
  int bits = 9;
  ASSERT_EQ(BuildDecodeTable(upToSix.data(), 7, 0, DistanceBase, DistanceExtra, table, bits), 0);
  EXPECT_EQ(bits, 6);
  FreeDecodeTables(table);
  std::vector<WORD> allEight(256, 8);
  bits = 7;
  ASSERT_EQ(BuildDecodeTable(allEight.data(), 256, 257, LengthBase, LengthExtra, table, bits), 0);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(AllocatedSizes().back(), 257u * 4);
  FreeDecodeTables(table);
}

TEST_F(TableBuilder, DeepCodesGetSubTablesOfSubTables) {
  // Lengths 1..15 plus a second 15: a complete set three levels deep at width 6.
  std::vector<WORD> lengths;
  for (WORD len = 1; len <= 15; len++) lengths.push_back(len);
  lengths.push_back(15);
  CodeEntry* table = nullptr;
  int bits = 6;
  ASSERT_EQ(BuildDecodeTable(lengths.data(), 16, 0, DistanceBase, DistanceExtra, table, bits), 0);
  // Decode the code of symbol 15 (all ones, 15 bits) by following the links.
  unsigned input = 0x7FFF, used = 0;
  CodeEntry e = table[input & 0x3F];
  while (e.Op > 16) {
    used += e.Bits;
    const CodeEntry* sub = static_cast<const CodeEntry*>(LocalNearAddress(e.Value));
    e = sub[(input >> used) & LowBitMask[e.Op - 16]];
  }
  used += e.Bits;
  EXPECT_EQ(used, 15u);
  EXPECT_EQ(e.Value, DistanceBase[15]);
  FreeDecodeTables(table);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 0u);
}

}  // namespace
