// The builder writes texts and names with the machine's own code page tables:
// every byte of 850 and 1252 reads back as the stand-in shows it. The five
// bytes 1252 leaves undefined (81h, 8Dh, 8Fh, 90h, 9Dh) stand for their C1
// controls on both sides, as Windows converts them.
#include <gtest/gtest.h>

#include "codepages.h"
#include "keyboard/codepages.h"

namespace {

TEST(BuilderCodePages, EveryByteConvertsAsTheMachineShowsIt) {
  for (CodePage page : {CodePage::Oem850, CodePage::Ansi1252}) {
    for (int c = 1; c < 256; ++c) {
      std::string byte(1, static_cast<char>(c));
      std::string utf8 = ToUtf8(byte, page);
      EXPECT_EQ(utf8, page == CodePage::Oem850 ? codepage::OemToUtf8(byte) : codepage::AnsiToUtf8(byte)) << c;
      EXPECT_EQ(FromUtf8(utf8, page), byte) << c;
    }
  }
  EXPECT_EQ(ToUtf8("\x81\x9D", CodePage::Ansi1252), "\xC2\x81\xC2\x9D");
}

TEST(BuilderCodePages, Utf8IsRecognised) {
  struct Case {
    const char* text;
    bool utf8;
  } cases[] = {{"plain", true},       {"Gr\xC3\xBC\xC3\x9F" "e", true}, {"\xEF\xBF\xBD", true},
               {"a\xFF" "b", false}, {"\xC3", false},                   {"\xC0\x80", false}};
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
}

}  // namespace
