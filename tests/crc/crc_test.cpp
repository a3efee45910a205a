// CRC-32: the published check value, the table, and pieces of any size.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "extract/extract.h"

namespace {

// Given pieces are fed first, then the rest in pieces of at most 65535 because UpdateCrc takes a
// WORD length; the result is the inverted, finished CRC.
DWORD Crc(const std::vector<BYTE>& data, const std::vector<size_t>& pieces = {}) {
  Sfx.RunningCrc = 0xFFFFFFFF;
  size_t at = 0;
  for (size_t piece : pieces) {
    UpdateCrc(data.data() + at, static_cast<WORD>(piece));
    at += piece;
  }
  while (at < data.size()) {
    size_t piece = std::min<size_t>(data.size() - at, 65535);
    UpdateCrc(data.data() + at, static_cast<WORD>(piece));
    at += piece;
  }
  return ~Sfx.RunningCrc;
}

class Crc32 : public ::testing::Test {
 protected:
  // The table is built before each test, so StandardTable reads filled entries.
  void SetUp() override { BuildCrcTable(); }
};

TEST_F(Crc32, CheckValueAndEmptyStream) {
  std::vector<BYTE> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The well-known CRC-32 check value of the nine digits; an empty stream inverts the all-ones
  // start back to 0.
  EXPECT_EQ(Crc(digits), 0xCBF43926u);
  EXPECT_EQ(Crc({}), 0u);
  // A zero length must leave any running value untouched.
  Sfx.RunningCrc = 0x12345678;
  UpdateCrc(digits.data(), 0);
  EXPECT_EQ(Sfx.RunningCrc, 0x12345678u);
}

TEST_F(Crc32, StandardTable) {
  EXPECT_EQ(CrcTable[0], 0u);
  EXPECT_EQ(CrcTable[1], 0x77073096u);
  EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
}

TEST_F(Crc32, AnySplitGivesTheSameResultAsZlib) {
  std::mt19937 rng(5);
  std::vector<BYTE> data(200000);
  for (auto& b : data) b = static_cast<BYTE>(rng());
  const DWORD expected = static_cast<DWORD>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(Crc(data), expected);
  for (int trial = 0; trial < 50; trial++) {
    std::vector<size_t> pieces;
    size_t total = 0;
    while (total < data.size()) {
      // The first 25 trials use pieces under 20 bytes, some of them empty; the rest go up to
      // 65535. min keeps the last piece inside the data.
      size_t piece = std::min<size_t>(data.size() - total, rng() % (trial < 25 ? 20 : 65536));
      pieces.push_back(piece);
      total += piece;
    }
    ASSERT_EQ(Crc(data, pieces), expected) << trial;
  }
  // Every start alignment and short length.
  for (size_t start = 0; start < 16; start++)
    for (size_t length = 0; length < 40; length++)
      ASSERT_EQ(Crc(std::vector<BYTE>(data.begin() + start, data.begin() + start + length)),
                static_cast<DWORD>(crc32(0, data.data() + start, static_cast<uInt>(length))));
}

// Both paths, every length up to a few folding groups and every alignment:
// the portable one is checked on every machine, the folding one where the
// processor has it.
TEST_F(Crc32, PortableAndFoldingPathsAgreeWithZlibForEveryLength) {
  std::mt19937 rng(9);
  std::vector<BYTE> data(600);
  for (auto& b : data) b = static_cast<BYTE>(rng());
  for (bool folding : {false, true}) {
    // UseCrcFolding returns whether the requested path is actually in use.
    bool inUse = UseCrcFolding(folding);
    if (folding && !inUse) continue;  // this processor cannot fold
    for (size_t start = 0; start < 16; ++start) {
      // For each of the 16 start offsets every length up to 400 - start is tried, from 0 upward.
      for (size_t length = 0; start + length <= 400; ++length) {
        Sfx.RunningCrc = 0xFFFFFFFF;
        UpdateCrc(data.data() + start, static_cast<WORD>(length));
        ASSERT_EQ(~Sfx.RunningCrc, static_cast<DWORD>(crc32(0, data.data() + start, static_cast<uInt>(length))))
            << (folding ? "folding" : "portable") << " start " << start << " length " << length;
      }
    }
  }
  UseCrcFolding(true);
}

}  // namespace

