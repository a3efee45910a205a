// Damaged streams: cut short at every length, or with single bits flipped.
// Decoding always ends, reads nothing beyond its input block and writes
// nothing beyond the output a stream of that size can produce.
#include <gtest/gtest.h>

#include "corpus.h"

namespace {

// The most a stream of n input bytes (plus its one permitted filler byte)
// can produce: 258 bytes for every two bits.
size_t Bound(size_t n) { return (n + 1) * 4 * 258 + 16; }

std::vector<Bytes> SmallStreams() {
  Bytes text = TextCorpus(3000, 7);
  return {RawDeflate(text, 6), RawDeflate(text, 1, Z_FIXED), RawDeflate(Bytes(text.begin(), text.begin() + 300), 0),
          RawDeflate(RunsCorpus(5000, 9), 9, Z_RLE)};
}

TEST(DamagedStreams, CutShortAtEveryLength) {
  // A cut stream may still end well when its filler bits happen to hold an
  // end-of-block code; most cuts are bad data.
  FreshDecoder();
  for (const Bytes& stream : SmallStreams()) {
    size_t failures = 0;
    for (size_t n = 0; n < stream.size(); n++) {
      Bytes cut(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(n));
      Decoded d = DecodeInMemory(cut, Bound(n));
      EXPECT_EQ(d.inputLeft, 0);
      failures += d.result != 0;
      ASSERT_EQ(kernel::LocalHeapBlocksInUse(), 1u) << "tables left behind";
    }
    EXPECT_GT(failures, stream.size() * 3 / 4);
  }
}

TEST(DamagedStreams, SingleBitFlips) {
  FreshDecoder();
  size_t blocksBefore = kernel::LocalHeapBlocksInUse();
  for (const Bytes& stream : SmallStreams()) {
    size_t step = stream.size() > 400 ? 3 : 1;
    for (size_t i = 0; i < stream.size(); i += step) {
      for (int bit = 0; bit < 8; bit++) {
        Bytes damaged = stream;
        damaged[i] ^= static_cast<BYTE>(1 << bit);
        DecodeInMemory(damaged, Bound(damaged.size()));
        ASSERT_EQ(kernel::LocalHeapBlocksInUse(), blocksBefore) << "tables left behind";
      }
    }
  }
}

TEST(DamagedStreams, EndlessFillerOutputStops) {
  // All-ones bits decode as the fixed literal 255 at any alignment, so a cut
  // stream ending in FFh would produce 255s forever from its filler bytes.
  FreshDecoder();
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  for (int i = 0; i < 4; i++) w.PutCode(0x1FF, 9);
  Decoded d = DecodeInMemory(w.bytes, Bound(w.bytes.size()));
  EXPECT_EQ(d.result, 1);
  EXPECT_LE(d.output.size(), 0u) << "nothing flushed after a failure";
  EXPECT_EQ(Sfx.SlideWindow[3], 255);
}

// A dynamic block with the literal/length code {'a': 1 bit, 256: 2, 257: 2}
// and no distance code, followed by the given symbols.
Bytes LiteralOnlyBlock(const std::vector<unsigned>& symbols) {
  BitWriter w;
  w.Put(1, 1);
  w.Put(2, 2);
  w.Put(1, 5);   // 258 literal/length codes
  w.Put(0, 5);   // 1 distance code
  w.Put(14, 4);  // 18 code-length codes
  // Code-length code: 18 -> "0", 2 -> "10", 0 -> "110", 1 -> "111".
  const unsigned order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (unsigned symbol : order) w.Put(symbol == 18 ? 1 : symbol == 2 ? 2 : symbol == 0 || symbol == 1 ? 3 : 0, 3);
  auto zeros = [&w](unsigned n) {
    w.PutCode(0, 1);
    w.Put(n - 11, 7);
  };
  zeros(97);
  w.PutCode(7, 3);  // 'a': 1
  zeros(138);
  zeros(20);
  w.PutCode(2, 2);  // 256: 2
  w.PutCode(2, 2);  // 257: 2
  w.PutCode(6, 3);  // the only distance length: 0
  for (unsigned symbol : symbols) {
    if (symbol == 'a') w.PutCode(0, 1);
    if (symbol == 256) w.PutCode(2, 2);
    if (symbol == 257) w.PutCode(3, 2);
  }
  return w.bytes;
}

TEST(DamagedStreams, MissingTablesGiveBadData) {
  FreshDecoder();
  // A code-length code without any code: no length can be read.
  BitWriter none;
  none.Put(1, 1);
  none.Put(2, 2);
  none.Put(0, 5);
  none.Put(0, 5);
  none.Put(15, 4);
  none.Put(0, 19 * 3);
  EXPECT_EQ(DecodeInMemory(none.bytes, 16).result, 1);

  // Without a distance code, literals decode and a length is bad data.
  Decoded literals = DecodeInMemory(LiteralOnlyBlock({'a', 'a', 256}), 16);
  EXPECT_EQ(literals.result, 0);
  EXPECT_EQ(literals.output, (Bytes{'a', 'a'}));
  EXPECT_EQ(DecodeInMemory(LiteralOnlyBlock({'a', 257, 256}), 16).result, 1);

  // Without any literal/length code nothing decodes.
  BitWriter noLiterals;
  noLiterals.Put(1, 1);
  noLiterals.Put(2, 2);
  noLiterals.Put(0, 5);
  noLiterals.Put(0, 5);
  noLiterals.Put(0, 4);  // 4 code-length codes: 16, 17, 18, 0
  for (unsigned len : {0u, 0u, 1u, 1u}) noLiterals.Put(len, 3);  // 0 -> "0", 18 -> "1"
  noLiterals.PutCode(1, 1);
  noLiterals.Put(127, 7);  // 138 zeros
  noLiterals.PutCode(1, 1);
  noLiterals.Put(109, 7);  // 120 zeros: 258 in all
  noLiterals.Put(0, 16);
  EXPECT_EQ(DecodeInMemory(noLiterals.bytes, 16).result, 1);
  EXPECT_EQ(kernel::LocalHeapBlocksInUse(), 1u) << "only the window stays";
}

}  // namespace
