/*
 * Checks the conversions between the OEM code page, the ANSI page and UTF-8: letters both ways,
 * best fit or underscore where there is no counterpart, a round trip of every nonzero byte through
 * UTF-8, refusal of text with no OEM form, and the string forms that convert in place.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "keyboard/codepages.h"
#include "keyboard/keyboard.h"

using namespace codepage;

TEST(CodePages, OemAndAnsiLettersMapBothWays) {
  struct Case {
    unsigned char oem, ansi;
  } cases[] = {{0x81, 0xFC}, {0x84, 0xE4}, {0x94, 0xF6}, {0x8E, 0xC4}, {0x99, 0xD6}, {0x9A, 0xDC},
               {0xE1, 0xDF}, {0x82, 0xE9}, {0x9C, 0xA3}, {0x9F, 0x83}, {0xFF, 0xA0}, {'A', 'A'}};
  // Each pair is checked in both directions, so the two tables must be inverse on these letters.
  for (const auto& c : cases) {
    EXPECT_EQ(OemToAnsiChar(c.oem), c.ansi) << int(c.oem);
    EXPECT_EQ(AnsiToOemChar(c.ansi), c.oem) << int(c.ansi);
  }
}

TEST(CodePages, CharactersWithoutCounterpartTakeBestFitOrUnderscore) {
  EXPECT_EQ(OemToAnsiChar(0xC4), '-');  // box line
  EXPECT_EQ(OemToAnsiChar(0xB3), '|');
  EXPECT_EQ(OemToAnsiChar(0xDA), '+');
  EXPECT_EQ(OemToAnsiChar(0xB0), '_');  // shade
  EXPECT_EQ(AnsiToOemChar(0x93), '"');  // typographic quote
  EXPECT_EQ(AnsiToOemChar(0x96), '-');  // en dash
  EXPECT_EQ(AnsiToOemChar(0x81), '_');  // undefined in 1252
}

TEST(CodePages, EveryOemByteSurvivesUtf8) {
  for (int c = 1; c < 256; ++c) {
    std::string oem(1, static_cast<char>(c));
    auto back = Utf8ToOem(OemToUtf8(oem));
    ASSERT_TRUE(back) << c;
    EXPECT_EQ(*back, oem) << c;
  }
  for (int c = 1; c < 256; ++c) {
    std::string ansi(1, static_cast<char>(c));
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(ansi)), ansi) << c;
  }
}

TEST(CodePages, Utf8WithoutOemFormIsRefusedOrReplaced) {
  EXPECT_EQ(Utf8ToOem("Gr\xC3\xBC\xC3\x9F" "e"), std::string("Gr\x81\xE1" "e"));
  // Utf8ToOem gives no result both for a character with no OEM form and for invalid UTF-8, while
  // the lossy form puts one underscore for each character it cannot map.
  EXPECT_FALSE(Utf8ToOem("\xE2\x82\xAC"));   // euro sign: not in 850
  EXPECT_FALSE(Utf8ToOem("a\xFF" "b"));       // not UTF-8
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), std::string("\x80"));
  EXPECT_EQ(Utf8ToOemLossy("x\xE6\x97\xA5y"), "x_y");
}

TEST(Keyboard, ConvertsInPlaceAndByLength) {
  char text[] = "M\xFC" "ller";
  AnsiToOem(text, text);
  EXPECT_STREQ(text, "M\x81ller");
  OemToAnsi(text, text);
  EXPECT_STREQ(text, "M\xFCller");
  char buffer[4] = {'\x81', '\0', '\x94', 'x'};
  OemToAnsiBuff(buffer, buffer, 4);
  EXPECT_EQ(0, std::memcmp(buffer, "\xFC\0\xF6x", 4)) << "the NUL does not stop the length form";
}
