/*
 * Checks the bounded wsprintf family and the lstr string helpers. Format fills a buffer with a
 * sentinel byte, formats into it with a given size, checks that the byte at that size is
 * untouched, and compares the returned count with the length of the result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "win16.h"

namespace {


std::string Format(size_t size, const char* format, ...) {
  // Eight sentinel bytes past the size let an overrun show up as a changed byte at index size.
  std::string buffer(size + 8, '\x7F');
  va_list args;
  va_start(args, format);
  int written = wvsprintfBounded(buffer.data(), size, format, args);
  va_end(args);
  EXPECT_EQ(buffer[size], '\x7F') << "wrote past the size";
  // With size 0 no terminator is written, so the buffer holds no string to return.
  if (size == 0) return "";
  EXPECT_EQ(static_cast<size_t>(written), std::strlen(buffer.c_str()));
  return buffer.c_str();
}

TEST(Wsprintf, Conversions) {
  EXPECT_EQ(Format(100, "%d Dateien", 12), "12 Dateien");
  EXPECT_EQ(Format(100, "%i|%d", -5, 32767), "-5|32767");
  // 40000 wraps to 40000 - 65536 = -25536.
  EXPECT_EQ(Format(100, "%d", 40000), "-25536") << "without l a number is 16 bits wide";
  EXPECT_EQ(Format(100, "%u %x %X", 65535u, 0xBEEFu, 0xBEEFu), "65535 beef BEEF");
  EXPECT_EQ(Format(100, "%ld %lu %lx", -70000, 4000000000u, 0xDEADBEEFu), "-70000 4000000000 deadbeef");
  EXPECT_EQ(Format(100, "%08lx (sollte %08lx sein)", 0x1234u, 0xFFFFFFFFu), "00001234 (sollte ffffffff sein)");
  // The minus flag overrides zero padding, so %-05d of 7 pads with spaces.
  EXPECT_EQ(Format(100, "[%5d][%-5d][%05d][%-05d]", 42, 42, -42, 7), "[   42][42   ][-0042][7    ]");
  EXPECT_EQ(Format(100, "[%.3d][%#x][%#lX]", 7, 255u, 255u), "[007][0xff][0XFF]");
  EXPECT_EQ(Format(100, "%s - %s", "Korvex Self-Extractor", "A.EXE"), "Korvex Self-Extractor - A.EXE");
  EXPECT_EQ(Format(100, "[%6s][%-6s][%.2s][%s]", "ab", "ab", "abc", static_cast<const char*>(nullptr)),
            "[    ab][ab    ][ab][(null)]");
  EXPECT_EQ(Format(100, "%c%c 100%%", 'o', 'k'), "ok 100%");
  EXPECT_EQ(Format(100, "%q %", 1), "%q %") << "no conversion: shown as written";
}

TEST(Wsprintf, NeverWritesMoreThanTheSize) {
  // A size of 6 leaves room for 5 characters and the terminator.
  EXPECT_EQ(Format(6, "%s", "Dekomprimiere"), "Dekom");
  EXPECT_EQ(Format(4, "%08lx", 0x1234u), "000");
  EXPECT_EQ(Format(1, "abc"), "");
  EXPECT_EQ(Format(0, "abc"), "");
  // The text "ab" plus a width-5 number would be 7 characters, but the size of 5 keeps only 4:
  // "ab" and two padding spaces.
  EXPECT_EQ(Format(5, "ab%5dcd", 1), "ab  ");
}

TEST(Wsprintf, ArrayFormTakesTheArraySize) {
  char small[8];
  // The array form takes 8 from the array, so 7 characters fit and 7 is returned.
  EXPECT_EQ(wsprintf(small, "Datei %s", "LANGERNAME.TXT"), 7);
  EXPECT_STREQ(small, "Datei L");
}

TEST(Lstr, CompareIgnoringCaseInTheAnsiCodePage) {
  EXPECT_EQ(lstrcmpi("korvex", "KORVEX"), 0);
  EXPECT_EQ(lstrcmpi("\xFC" "berschreiben", "\xDC" "BERSCHREIBEN"), 0);
  EXPECT_LT(lstrcmpi("abc", "abd"), 0);
  EXPECT_GT(lstrcmpi("abcd", "ABC"), 0);
  EXPECT_EQ(lstrcmpi(".", "."), 0);
}

TEST(Lstr, CopyConcatenateAndMeasure) {
  char buffer[16];
  lstrcpy(buffer, "C:\\TEMP");
  lstrcat(buffer, "\\X");
  EXPECT_STREQ(buffer, "C:\\TEMP\\X");
  EXPECT_EQ(lstrlen(buffer), 9);
  // The count of 4 includes the terminator, leaving "ABC".
  lstrcpyn(buffer, "ABCDEFGH", 4);
  EXPECT_STREQ(buffer, "ABC");
}

}  // namespace
