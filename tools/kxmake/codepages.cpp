// The builder's conversions over the machine's own code page tables
// (platform/keyboard), so that kxmake writes every byte as the extractor and
// its stand-in read it.
#include "codepages.h"

#include "keyboard/codepages.h"

std::optional<std::string> FromUtf8(const std::string& utf8, CodePage page) {
  return page == CodePage::Oem850 ? codepage::Utf8ToOem(utf8) : codepage::Utf8ToAnsi(utf8);
}

std::string ToUtf8(const std::string& bytes, CodePage page) {
  return page == CodePage::Oem850 ? codepage::OemToUtf8(bytes) : codepage::AnsiToUtf8(bytes);
}

bool IsUtf8(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t at = pos;
    // U+FFFD stands for a malformed sequence unless it was written out (EF BF BD).
    if (codepage::DecodeUtf8(text, pos) == 0xFFFD && text.compare(at, 3, "\xEF\xBF\xBD") != 0) return false;
  }
  return true;
}
