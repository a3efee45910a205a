#include "keyboard/codepages.h"

#include <array>

namespace codepage {
namespace {

// Upper halves (80h-FFh) of the two code pages as Unicode code points.
constexpr char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// 80h-9Fh of 1252; A0h-FFh are Latin-1 as they stand.
constexpr char16_t kAnsiC1[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A stand-in character for one that a code page lacks; 0 when there is none.
char32_t BestFit(char32_t u) {
  switch (u) {
    case 0x2500: case 0x2550: return '-';
    case 0x2502: case 0x2551: return '|';
    case 0x0131: return 'i';
    case 0x20AC: return 'E';
    case 0x201A: return ',';
    case 0x201E: case 0x201C: case 0x201D: return '"';
    case 0x2018: case 0x2019: return '\'';
    case 0x2026: return '.';
    case 0x2020: case 0x2021: return '+';
    case 0x02C6: return '^';
    case 0x2030: return '%';
    case 0x0160: return 'S';
    case 0x0161: return 's';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x0152: return 'O';
    case 0x0153: return 'o';
    case 0x017D: return 'Z';
    case 0x017E: return 'z';
    case 0x0178: return 'Y';
    case 0x2022: return 0x00B7;  // bullet: the middle dot both pages have
    case 0x2013: case 0x2014: return '-';
    case 0x02DC: return '~';
    case 0x2122: return 'T';
    default: break;
  }
  if (u >= 0x2500 && u <= 0x257F) return '+';  // the remaining box corners, tees and crosses
  return 0;
}

// Three byte maps indexed by the source byte, filled in one constructor so that one static holds
// them all.
struct Tables {
  std::array<unsigned char, 256> oemToAnsi{};
  std::array<unsigned char, 256> ansiToOem{};
  std::array<unsigned char, 256> oemUpper{};

  Tables() {
    // Bytes below 80h come out unchanged in both directions, since both halves below 80h are plain
    // ASCII here.
    for (int c = 0; c < 256; ++c) {
      oemToAnsi[c] = Convert(OemToUnicode(static_cast<unsigned char>(c)), UnicodeToAnsi);
      ansiToOem[c] = Convert(AnsiToUnicode(static_cast<unsigned char>(c)), UnicodeToOem);
      oemUpper[c] = static_cast<unsigned char>(c);
      char32_t u = OemToUnicode(static_cast<unsigned char>(c));
      char32_t up = u;
      // Upper-casing works on the code point: ASCII a-z and Latin-1 E0h-FEh except F7h sit 20h
      // above their capitals, e.g. U+00E9 gives U+00C9. The capital is kept only if the OEM page
      // has it; otherwise the byte maps to itself.
      if (u >= 'a' && u <= 'z') up = u - 0x20;
      else if (u >= 0xE0 && u <= 0xFE && u != 0xF7) up = u - 0x20;
      if (up != u) {
        if (auto b = UnicodeToOem(up)) oemUpper[c] = *b;
      }
    }
  }
  static unsigned char Convert(char32_t u, std::optional<unsigned char> (*to)(char32_t)) {
    if (auto b = to(u)) return *b;
    if (char32_t fit = BestFit(u)) {
      if (auto b = to(fit)) return *b;
    }
    return '_';
  }
};

// Function-local static: the tables are built on the first call of any per-byte conversion and
// reused afterwards.
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// Reverse lookup for the OEM page: code point -> byte, built once.
struct OemReverse {
  // Pairs run in byte order 80h-FFh; UnicodeToOem scans linearly and takes the first match, so a
  // code point listed twice maps to the lower byte.
  std::array<std::pair<char16_t, unsigned char>, 128> entries{};
  OemReverse() {
    for (int i = 0; i < 128; ++i) entries[i] = {kOemHigh[i], static_cast<unsigned char>(0x80 + i)};
  }
};

// One output byte per decoded code point; malformed UTF-8 arrives as U+FFFD and goes through the
// same chain as any other code point.
std::string Lossy(std::string_view utf8, char replacement, std::optional<unsigned char> (*to)(char32_t)) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t u = DecodeUtf8(utf8, pos);
    if (auto b = to(u)) {
      out.push_back(static_cast<char>(*b));
    } else if (char32_t fit = BestFit(u); fit && to(fit)) {
      out.push_back(static_cast<char>(*to(fit)));
    } else {
      out.push_back(replacement);
    }
  }
  return out;
}

std::optional<std::string> Strict(std::string_view utf8, std::optional<unsigned char> (*to)(char32_t)) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t u = DecodeUtf8(utf8, pos);
    auto b = u == 0xFFFD ? std::nullopt : to(u);
    if (!b) return std::nullopt;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

}  // namespace

// The lower half is ASCII; the upper half indexes kOemHigh at c - 80h.
char32_t OemToUnicode(unsigned char c) { return c < 0x80 ? c : kOemHigh[c - 0x80]; }

char32_t AnsiToUnicode(unsigned char c) {
  // Only 80h-9Fh differ from Latin-1, e.g. A0h gives U+00A0 directly and 80h reads kAnsiC1[0].
  if (c < 0x80 || c >= 0xA0) return c;
  return kAnsiC1[c - 0x80];
}

std::optional<unsigned char> UnicodeToOem(char32_t u) {
  if (u < 0x80) return static_cast<unsigned char>(u);
  // Built on the first lookup of a code point at or above 80h.
  static const OemReverse reverse;
  for (const auto& [code, byte] : reverse.entries) {
    if (code == u) return byte;
  }
  return std::nullopt;
}

std::optional<unsigned char> UnicodeToAnsi(char32_t u) {
  // The inverse of AnsiToUnicode: Latin-1 values pass through, others are searched in kAnsiC1.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
  for (int i = 0; i < 32; ++i) {
    if (kAnsiC1[i] == u) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

unsigned char OemToAnsiChar(unsigned char c) { return GetTables().oemToAnsi[c]; }
unsigned char AnsiToOemChar(unsigned char c) { return GetTables().ansiToOem[c]; }
unsigned char OemUpper(unsigned char c) { return GetTables().oemUpper[c]; }

std::string OemUpper(std::string_view oem) {
  const auto& upper = GetTables().oemUpper;
  std::string out(oem);
  for (char& c : out) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
  return out;
}

std::string OemToUtf8(std::string_view oem) {
  std::string out;
  out.reserve(oem.size());
  for (unsigned char c : oem) AppendUtf8(out, OemToUnicode(c));
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) AppendUtf8(out, AnsiToUnicode(c));
  return out;
}

std::optional<std::string> Utf8ToOem(std::string_view utf8) { return Strict(utf8, UnicodeToOem); }
std::optional<std::string> Utf8ToAnsi(std::string_view utf8) { return Strict(utf8, UnicodeToAnsi); }
std::string Utf8ToOemLossy(std::string_view utf8, char replacement) { return Lossy(utf8, replacement, UnicodeToOem); }
std::string Utf8ToAnsiLossy(std::string_view utf8, char replacement) { return Lossy(utf8, replacement, UnicodeToAnsi); }

// pos must be below text.size() on entry; it advances by the sequence length, or by one on any
// error so the next byte is tried as a new lead.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Leads C0h, C1h, F5h-FFh and stray continuation bytes 80h-BFh get -1.
  int extra = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : -1;
  // A sequence cut off by the end of the text is an error, not a read past it.
  if (extra < 0 || pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  // 3Fh >> extra keeps 5, 4 or 3 payload bits; e.g. lead E2h with extra 2 gives E2h & 0Fh = 2.
  char32_t u = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    u = (u << 6) | (c & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and surrogates; e.g. E0 80 80 decodes to 0, below
  // the 800h minimum for three bytes.
  constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (u < kMin[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return u;
}

// Picks the length by range; e.g. U+00E9 is below 800h and becomes C0h | 3 = C3h, then 80h | 29h =
// A9h.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

}  // namespace codepage
