// The generated streams, decoded with zlib: block form, sizes, offsets, and
// the template items the dialogs depend on.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "run/run.h"

namespace {

// Decodes raw deflate (window bits -15, so no zlib header) into an 8 KB buffer. The test fails
// unless the stream ends and every input byte is used, so both a cut stream and trailing bytes
// show. The output is then trimmed to total_out.
std::vector<BYTE> InflateRaw(const BYTE* data, UINT size) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<BYTE> out(8192);
  z.next_in = const_cast<BYTE*>(data);
  z.avail_in = size;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Searches from offset from onward; std::string keeps embedded NULs, so binary patterns can be
// matched.
bool Contains(const std::vector<BYTE>& bytes, size_t from, const std::string& text) {
  std::string s(bytes.begin() + from, bytes.end());
  return s.find(text) != std::string::npos;
}

// The whole template must come out of one final block. Its 237 bytes and its 15-byte header are
// compared exactly, and then fixed strings are searched for inside it.
TEST(StoredStreams, PasswordTemplateIsOneFixedBlockOf237Bytes) {
  EXPECT_EQ(PasswordTemplateStream[0] & 7, 0b011);  // final, fixed codes
  std::vector<BYTE> t = InflateRaw(PasswordTemplateStream, PasswordTemplateStreamSize);
  ASSERT_EQ(t.size(), 237u);
  const BYTE header[] = {0xC4, 0x00, 0xC8, 0x90, 4, 71, 0, 71, 0, 186, 0, 76, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(header), std::end(header), t.begin()));
  // The lengths are given explicitly because these patterns hold NUL bytes.
  EXPECT_TRUE(Contains(t, 0, std::string("Korvex Self-Extractor - Kennwort\0\x08\0MS Sans Serif\0", 48)));
  EXPECT_TRUE(Contains(t, 0, "kennwortgesch\xFCtzt.\n\nBitte geben Sie das &Kennwort ein:"));
  // The password field: 6, 38, 174, 12, id 402, ES_PASSWORD among its styles, EDIT.
  EXPECT_TRUE(Contains(t, 0, std::string("\x06\0\x26\0\xAE\0\x0C\0\x92\x01\xA0\x00\x81\x50\x81\0\0", 17)));
  EXPECT_TRUE(Contains(t, 0, std::string("\x65\0\x38\0\x32\0\x0E\0\x02\0\0\0\x01\x50\x80" "Abbrechen\0\0", 26)));
}

TEST(StoredStreams, MessageStreamIsOneDynamicBlockOfMessagesAndTemplate) {
  EXPECT_EQ(MessageStream[0] & 7, 0b101);  // final, dynamic codes
  std::vector<BYTE> b = InflateRaw(MessageStream, MessageStreamSize);
  ASSERT_EQ(b.size(), 4803u);
  // Entry 51 is the template's start. Message n therefore runs from MessageOffsets[n] to the NUL
  // just before MessageOffsets[n + 1].
  EXPECT_EQ(MessageOffsets[0], 0);
  EXPECT_EQ(MessageOffsets[51], TemplateOffset);
  EXPECT_EQ(b[TemplateOffset - 1], 0);  // the last message ends right before the template
  for (int n = 1; n <= 51; ++n) EXPECT_EQ(b[MessageOffsets[n] - 1], 0) << "message " << n - 1 << " unterminated";
  // Messages 25, 40 and 41 are empty: their first byte is already the NUL.
  for (int n : {25, 40, 41}) EXPECT_EQ(b[MessageOffsets[n]], 0) << "message " << n;
  // Code page 850 letters in the messages.
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[MessageOffsets[15]]), "Datei %s ist bereits vorhanden. \x9A" "berschreiben ?");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[MessageOffsets[9]]), "AUTO");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[MessageOffsets[7]]), "NOAUTO");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[MessageOffsets[17]]), "\\TEMP");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[MessageOffsets[24]]), "Nach dem Unzip-Vorgang &ausf\x81hren: ");
  std::string m26(reinterpret_cast<const char*>(&b[MessageOffsets[26]]));
  EXPECT_EQ(m26.rfind("Korvex nicht auf Ihrem System gefunden.\n\n", 0), 0u);
  EXPECT_NE(m26.find("KORVEX*.*"), std::string::npos);
  // Below the template only NUL, newline, printable ASCII and the five code page 850 letters may
  // occur. These are the same five bytes that the message table decoding moves to other values.
  for (size_t i = 0; i < TemplateOffset; ++i) {
    BYTE c = b[i];
    bool allowed = c == 0 || c == '\n' || (c >= 0x20 && c < 0x7F) || c == 0x84 || c == 0x94 || c == 0x81 ||
                   c == 0x9A || c == 0xE1;
    EXPECT_TRUE(allowed) << "byte " << i << " = " << int(c);
  }
  // The main template: header, and the items whose texts hold ANSI letters.
  const BYTE header[] = {0xC4, 0x00, 0xC8, 0x90, 14, 43, 0, 29, 0, 14, 1, 114, 0, 0, 0, 0, 8, 0};
  EXPECT_TRUE(std::equal(std::begin(header), std::end(header), b.begin() + TemplateOffset));
  EXPECT_TRUE(Contains(b, TemplateOffset, "Dateien ohne &Nachfrage \xDC" "berschreiben"));
  EXPECT_TRUE(Contains(b, TemplateOffset, "Sch&lie\xDF" "en"));
  EXPECT_TRUE(Contains(b, TemplateOffset, std::string("\xC9\0\0\0\x80\x50meter\0\0\0", 13)));
  // The decoded stream must end with a zero byte.
  EXPECT_EQ(b.back(), 0);
}

}  // namespace
