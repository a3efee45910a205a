// Streams made by zlib at every level and strategy, several window and memory
// sizes, over text, machine code, random bytes and long runs: every one
// decodes byte for byte, and the output crosses the window many times.
#include <gtest/gtest.h>

#include "corpus.h"

namespace {

struct Kind {
  const char* name;
  Bytes data;
};

const std::vector<Kind>& Corpora() {
  static const std::vector<Kind> corpora = {
      {"text", TextCorpus(200000)},
      {"binary", BinaryCorpus(200000)},
      {"random", RandomCorpus(100000)},
      {"runs", RunsCorpus(400000)},
  };
  return corpora;
}

// The largest prefix of the data whose stream fits a memory-mode input.
void ExpectRoundTrip(const Kind& kind, int level, int strategy, int windowBits, int memLevel) {
  size_t size = kind.data.size();
  Bytes data, stream;
  for (;;) {
    data.assign(kind.data.begin(), kind.data.begin() + static_cast<ptrdiff_t>(size));
    stream = RawDeflate(data, level, strategy, windowBits, memLevel);
    if (stream.size() <= 32767) break;
    size = size * 31000 / stream.size();
  }
  Decoded d = DecodeInMemory(stream, data.size());
  ASSERT_EQ(d.result, 0) << kind.name << " level " << level << " strategy " << strategy << " window " << windowBits
                         << " mem " << memLevel;
  ASSERT_EQ(d.output.size(), data.size()) << kind.name;
  ASSERT_TRUE(d.output == data) << kind.name << " level " << level << " strategy " << strategy;
  EXPECT_EQ(d.inputLeft, 0) << "bytes left unread";
  EXPECT_EQ(Sfx.InputByte, stream.back()) << "the last byte drawn stays in InputByte";
  ASSERT_FALSE(d.flushes.empty());
  for (size_t i = 0; i + 1 < d.flushes.size(); i++) ASSERT_EQ(d.flushes[i], 32768);
  EXPECT_EQ(d.flushes.back(), data.size() % 32768);
}

TEST(ZlibStreams, EveryLevelAndStrategy) {
  FreshDecoder();
  for (const Kind& kind : Corpora())
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
      for (int level = 0; level <= 9; level++) ExpectRoundTrip(kind, level, strategy, 15, 8);
}

TEST(ZlibStreams, WindowAndMemorySizes) {
  FreshDecoder();
  for (const Kind& kind : Corpora())
    for (int windowBits : {9, 10, 12, 15})
      for (int memLevel : {1, 8, 9})
        for (int level : {1, 6, 9}) ExpectRoundTrip(kind, level, Z_DEFAULT_STRATEGY, windowBits, memLevel);
}

TEST(ZlibStreams, StreamsOneAfterAnother) {
  // The window and the last input byte carry over; decoding stays exact.
  FreshDecoder();
  for (unsigned seed = 1; seed <= 20; seed++) {
    Bytes data = TextCorpus(1000 + seed * 1501, seed);
    Bytes stream = RawDeflate(data, static_cast<int>(seed % 10));
    Decoded d = DecodeInMemory(stream, data.size());
    ASSERT_EQ(d.result, 0);
    ASSERT_TRUE(d.output == data) << seed;
  }
}

TEST(ZlibStreams, EmptyInputToZlib) {
  FreshDecoder();
  for (int level : {0, 1, 9}) {
    Decoded d = DecodeInMemory(RawDeflate({}, level), 16);
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.output.empty());
    EXPECT_EQ(d.flushes, std::vector<WORD>{0});
  }
}

}  // namespace
