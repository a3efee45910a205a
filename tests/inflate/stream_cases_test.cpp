// Hand-made streams: stored blocks, block types, the window rule and its
// flushes, copies across the window's end, and what carries between streams.
#include <gtest/gtest.h>

#include "inflate_harness.h"

namespace {

Bytes Stored(bool last, const Bytes& data) {
  Bytes s = {static_cast<BYTE>(last ? 1 : 0), static_cast<BYTE>(data.size()), static_cast<BYTE>(data.size() >> 8)};
  s.push_back(static_cast<BYTE>(~data.size()));
  s.push_back(static_cast<BYTE>(~data.size() >> 8));
  s.insert(s.end(), data.begin(), data.end());
  return s;
}

class StreamCases : public ::testing::Test {
 protected:
  void SetUp() override { FreshDecoder(); }
};

TEST_F(StreamCases, EmptyStoredBlockFlushesZeroOnce) {
  Decoded d = DecodeInMemory({0x01, 0x00, 0x00, 0xFF, 0xFF}, 16);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.flushes, std::vector<WORD>{0});
  EXPECT_TRUE(d.output.empty());
}

TEST_F(StreamCases, StoredBytesComeOutInOneFinalFlush) {
  Decoded d = DecodeInMemory({0x01, 0x05, 0x00, 0xFA, 0xFF, 'H', 'a', 'l', 'l', 'o'}, 16);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.flushes, std::vector<WORD>{5});
  EXPECT_EQ(d.output, (Bytes{'H', 'a', 'l', 'l', 'o'}));
}

TEST_F(StreamCases, WrongStoredLengthCheckFailsWithoutFlush) {
  Decoded d = DecodeInMemory({0x01, 0x05, 0x00, 0xFB, 0xFF, 'H', 'a', 'l', 'l', 'o'}, 16);
  EXPECT_EQ(d.result, 1);
  EXPECT_TRUE(d.flushes.empty());
}

TEST_F(StreamCases, BlockTypeThreeIsRejected) {
  EXPECT_EQ(DecodeInMemory({0x06, 0x00}, 16).result, 2);
  EXPECT_EQ(DecodeInMemory({0x07, 0x00}, 16).result, 2);
}

TEST_F(StreamCases, StoredBlockOf32768And32769Bytes) {
  // The memory input holds at most 32767 bytes, so the stored bytes come from
  // a fixed block that fills the window first: 32768 - 100 bytes by copies,
  // then a stored block of the rest.
  for (size_t extra : {size_t{0}, size_t{1}}) {
    FreshDecoder();
    BitWriter w;
    w.Put(0, 1);  // not last
    w.Put(1, 2);  // fixed
    w.FixedLiteral('z');
    size_t made = 1;
    while (made < 32668) {
      unsigned length = static_cast<unsigned>(std::min<size_t>(258, 32668 - made));
      if (length < 3) break;
      w.FixedCopy(length, 1);
      made += length;
    }
    ASSERT_EQ(made, 32668u);
    w.FixedLiteral(256);
    Bytes rest(100 + extra);
    for (size_t i = 0; i < rest.size(); i++) rest[i] = static_cast<BYTE>('0' + i % 10);
    w.Put(1, 1);  // last
    w.Put(0, 2);  // stored
    w.AlignToByte();
    Bytes stored = Stored(true, rest);
    w.bytes.insert(w.bytes.end(), stored.begin() + 1, stored.end());
    Decoded d = DecodeInMemory(w.bytes, 40000);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.flushes, (std::vector<WORD>{32768, static_cast<WORD>(extra)}));
    ASSERT_EQ(d.output.size(), 32768 + extra);
    EXPECT_EQ(d.output[32667], 'z');
    EXPECT_EQ(Bytes(d.output.end() - static_cast<ptrdiff_t>(rest.size()), d.output.end()), rest);
  }
}

TEST_F(StreamCases, StoredBlocksContinueAtTheNextByte) {
  Bytes stream = Stored(false, {'a', 'b', 'c'});
  Bytes second = Stored(true, {'d', 'e', 'f'});
  stream.insert(stream.end(), second.begin(), second.end());
  Decoded d = DecodeInMemory(stream, 16);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.flushes, std::vector<WORD>{6});
  EXPECT_EQ(d.output, (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST_F(StreamCases, UnfinishedStreamReadsItsFillerAndStops) {
  // The only block is not the last; the next header comes from copies of 41h.
  Decoded d = DecodeInMemory({0x00, 0x01, 0x00, 0xFE, 0xFF, 0x41}, 16);
  EXPECT_EQ(d.result, 1);
  EXPECT_TRUE(d.flushes.empty());
  EXPECT_EQ(Sfx.SlideWindow[0], 0x41);
}

TEST_F(StreamCases, LastInputByteCarriesIntoTheNextStream) {
  // The first stream ends with 07h; an empty second stream reads it as its
  // header: last block, type 3.
  ASSERT_EQ(DecodeInMemory({0x01, 0x01, 0x00, 0xFE, 0xFF, 0x07}, 16).result, 0);
  EXPECT_EQ(DecodeInMemory({}, 16).result, 2);
}

TEST_F(StreamCases, WellFormedStreamsDrawNoByteBeyondTheirEnd) {
  // A fixed block whose end code leaves the last byte's bits unused, then a
  // trailing byte that must stay unread.
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  for (char c : std::string("abcabcabc")) w.FixedLiteral(static_cast<BYTE>(c));
  w.FixedCopy(20, 3);
  w.FixedLiteral(256);
  Bytes stream = w.bytes;
  stream.push_back(0xEE);
  Decoded d = DecodeInMemory(stream, 64);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.inputLeft, 1);
  EXPECT_EQ(std::string(d.output.begin(), d.output.end()), "abcabcabc" + std::string("abcabcabcabcabcabcab"));
}

TEST_F(StreamCases, CopyAcrossTheWindowEndGoesInThreePieces) {
  // Fill the window to 32764 with the last five bytes "ABCDE", then copy 10
  // bytes from distance 5.
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  w.FixedLiteral('-');
  size_t made = 1;
  while (made < 32759) {
    unsigned length = static_cast<unsigned>(std::min<size_t>(258, 32759 - made));
    if (32759 - made - length > 0 && 32759 - made - length < 3) length -= 3;
    w.FixedCopy(length, 1);
    made += length;
  }
  ASSERT_EQ(made, 32759u);
  for (char c : std::string("ABCDE")) w.FixedLiteral(static_cast<BYTE>(c));
  w.FixedCopy(10, 5);
  w.FixedLiteral(256);
  Decoded d = DecodeInMemory(w.bytes, 40000);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.flushes, (std::vector<WORD>{32768, 6}));
  EXPECT_EQ(std::string(d.output.end() - 15, d.output.end()), "ABCDEABCDEABCDE");
}

TEST_F(StreamCases, LongestDistanceRepeatsTheByteAWindowEarlier) {
  // 32768 bytes, then a copy of 258 bytes from distance 32768.
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  for (unsigned i = 0; i < 16; i++) w.FixedLiteral('a' + i);
  size_t made = 16;
  while (made < 32768) {
    unsigned length = static_cast<unsigned>(std::min<size_t>(258, 32768 - made));
    if (32768 - made - length > 0 && 32768 - made - length < 3) length -= 3;
    w.FixedCopy(length, 16);
    made += length;
  }
  w.FixedCopy(258, 32768);
  w.FixedLiteral(256);
  Decoded d = DecodeInMemory(w.bytes, 40000);
  ASSERT_EQ(d.result, 0);
  ASSERT_EQ(d.output.size(), 32768u + 258);
  for (size_t i = 32768; i < d.output.size(); i++) ASSERT_EQ(d.output[i], d.output[i - 32768]) << i;
}

TEST_F(StreamCases, DistanceOneRepeatsTheLastByte) {
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  w.FixedLiteral('q');
  w.FixedCopy(258, 1);
  w.FixedLiteral(256);
  Decoded d = DecodeInMemory(w.bytes, 300);
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.output, Bytes(259, 'q'));
}

TEST_F(StreamCases, DistancesBeforeTheStreamReadTheWindow) {
  // Fresh window: zeros. After a stream that wrote "XYZ" at 32765..32767, the
  // same copy reads those bytes.
  BitWriter copy;
  copy.Put(1, 1);
  copy.Put(1, 2);
  copy.FixedCopy(3, 3);
  copy.FixedLiteral(256);
  Decoded fresh = DecodeInMemory(copy.bytes, 16);
  ASSERT_EQ(fresh.result, 0);
  EXPECT_EQ(fresh.output, Bytes(3, 0));

  BitWriter fill;
  fill.Put(1, 1);
  fill.Put(1, 2);
  fill.FixedLiteral('.');
  size_t made = 1;
  while (made < 32765) {
    unsigned length = static_cast<unsigned>(std::min<size_t>(258, 32765 - made));
    if (32765 - made - length > 0 && 32765 - made - length < 3) length -= 3;
    fill.FixedCopy(length, 1);
    made += length;
  }
  for (char c : std::string("XYZ")) fill.FixedLiteral(static_cast<BYTE>(c));
  fill.FixedLiteral(256);
  ASSERT_EQ(DecodeInMemory(fill.bytes, 40000).flushes, (std::vector<WORD>{32768, 0}));
  Decoded again = DecodeInMemory(copy.bytes, 16);
  EXPECT_EQ(std::string(again.output.begin(), again.output.end()), "XYZ");
}

TEST_F(StreamCases, ShortCopiesLeaveTheWindowBehindThemAlone) {
  // A window full of a pattern, then short copies of every small distance
  // and lengths around the copy groups of eight and sixteen bytes:
  // the window bytes just past each copy must keep the pattern, as a copy
  // from 32767 bytes back and the next stream (reading before its start) see.
  Bytes pattern(32768);
  for (size_t i = 0; i < pattern.size(); i++) pattern[i] = static_cast<BYTE>(i * 7 + 3);
  ASSERT_EQ(DecodeInMemory(RawDeflate(pattern, 9), pattern.size()).output, pattern);

  std::vector<BYTE> window(pattern);  // what the window must hold
  size_t pos = 0;
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  auto literal = [&](BYTE c) {
    w.FixedLiteral(c);
    window[pos++] = c;
  };
  auto copy = [&](unsigned length, unsigned distance) {
    w.FixedCopy(length, distance);
    for (unsigned i = 0; i < length; i++, pos++) window[pos] = window[(pos - distance) & 32767];
  };
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) literal(static_cast<BYTE>(c));
  for (unsigned distance : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 31u, 32u, 33u})
    for (unsigned length : {3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u}) {
      copy(length, distance);
      copy(10, 32767);  // the bytes just past the copy, from the window
    }
  // Sources in the older part of the window that end at its end.
  for (unsigned length : {3u, 8u, 15u, 16u, 17u, 40u}) {
    copy(length, static_cast<unsigned>(pos) + length);
    copy(10, 32767);
  }
  for (int i = 0; i < 40; i++) literal(static_cast<BYTE>('0' + i % 10));
  w.FixedLiteral(256);
  Decoded d = DecodeInMemory(w.bytes, pos);
  ASSERT_EQ(d.result, 0);
  EXPECT_TRUE(d.output == Bytes(window.begin(), window.begin() + static_cast<ptrdiff_t>(pos)));

  // The next stream copies the 200 bytes that follow where this one ended.
  BitWriter next;
  next.Put(1, 1);
  next.Put(1, 2);
  next.FixedCopy(200, 32768);
  next.FixedLiteral(256);
  Decoded after = DecodeInMemory(next.bytes, 200);
  EXPECT_TRUE(after.output == Bytes(window.begin(), window.begin() + 200));
}

TEST_F(StreamCases, LengthSymbols) {
  // 285 is 258 with no extra bits; 286 and 287 are invalid.
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  w.FixedLiteral('k');
  w.FixedLiteral(285);
  w.FixedDistance(1);
  w.FixedLiteral(256);
  Decoded d = DecodeInMemory(w.bytes, 300);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.output.size(), 259u);
  for (unsigned symbol : {286u, 287u}) {
    BitWriter bad;
    bad.Put(1, 1);
    bad.Put(1, 2);
    bad.FixedLiteral('k');
    bad.FixedLiteral(symbol);
    bad.Put(0, 16);
    EXPECT_EQ(DecodeInMemory(bad.bytes, 300).result, 1) << symbol;
  }
}

TEST_F(StreamCases, FixedDistanceCodes30And31AreInvalid) {
  for (unsigned code : {30u, 31u}) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    w.FixedLiteral('k');
    w.FixedLength(3);
    w.PutCode(code, 5);
    w.Put(0, 16);
    EXPECT_EQ(DecodeInMemory(w.bytes, 300).result, 1) << code;
  }
}

}  // namespace
