// kxfontgen: turns X11 bitmap fonts (PCF, gzip-compressed as Debian ships
// them) into a C++ source file that the stand-in compiles in, so that the
// window screen draws the same glyphs on every machine.
//
//   kxfontgen OUTPUT.cpp NAME=FONT.pcf.gz [NAME=FONT.pcf.gz ...]
//
// Each font becomes `const gdi::BitmapFont NAME` with the glyphs of the
// characters 0x20-0xFF of its ISO 8859-1 encoding (missing ones fall back to
// the font's default character).
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kProperties = 1u << 0, kAccelerators = 1u << 1, kMetrics = 1u << 2, kBitmaps = 1u << 3,
                   kEncodings = 1u << 5, kBdfAccelerators = 1u << 8;
constexpr uint32_t kCompressedMetrics = 0x100;

std::string Gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path);
  std::string data;
  char buffer[65536];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) data.append(buffer, got);
  gzclose(file);
  if (got < 0) throw std::runtime_error("cannot decompress " + path);
  return data;
}

// A reader over one table, in the byte order its format word names.
struct Reader {
  const std::string& data;
  size_t at;
  bool bigEndian = false;

  uint32_t Byte() {
    if (at >= data.size()) throw std::runtime_error("truncated font");
    return static_cast<unsigned char>(data[at++]);
  }
  uint32_t U16() {
    uint32_t a = Byte(), b = Byte();
    return bigEndian ? (a << 8) | b : a | (b << 8);
  }
  uint32_t U32() {
    uint32_t a = U16(), b = U16();
    return bigEndian ? (a << 16) | b : a | (b << 16);
  }
  int S16() { return static_cast<int16_t>(U16()); }
  int S32() { return static_cast<int32_t>(U32()); }
  uint32_t LittleU32() {
    uint32_t a = Byte(), b = Byte(), c = Byte(), d = Byte();
    return a | (b << 8) | (c << 16) | (d << 24);
  }
};

struct Metrics {
  int left, right, advance, ascent, descent;
};

struct Glyph {
  Metrics metrics{};
  std::vector<uint8_t> rows;  // one bit per pixel, row by row, MSB first, rows padded to whole bytes
};

struct Font {
  int ascent = 0, descent = 0, defaultChar = 0;
  std::vector<Glyph> glyphs;
  std::vector<int> glyphOfChar;  // 256 entries, -1 when absent
};

Font ReadPcf(const std::string& data) {
  Reader header{data, 0};
  if (header.LittleU32() != 0x70636601u) throw std::runtime_error("not a PCF font");
  uint32_t count = header.LittleU32();
  struct Table {
    uint32_t type, format, size, offset;
  };
  std::vector<Table> tables;
  for (uint32_t i = 0; i < count; ++i) {
    Table t{header.LittleU32(), header.LittleU32(), header.LittleU32(), header.LittleU32()};
    tables.push_back(t);
  }
  auto open = [&](uint32_t type, uint32_t& format) -> Reader {
    for (const auto& t : tables)
      if (t.type == type) {
        Reader r{data, t.offset};
        format = r.LittleU32();
        r.bigEndian = (format & 4) != 0;
        return r;
      }
    throw std::runtime_error("font lacks a table");
  };
  (void)kProperties;
  Font font;
  uint32_t format = 0;
  bool bdfAccel = false;
  for (const auto& t : tables) bdfAccel |= t.type == kBdfAccelerators;
  {
    Reader r = open(bdfAccel ? kBdfAccelerators : kAccelerators, format);
    r.at += 8;  // flags and padding
    font.ascent = r.S32();
    font.descent = r.S32();
  }
  std::vector<Metrics> metrics;
  {
    Reader r = open(kMetrics, format);
    if (format & kCompressedMetrics) {
      uint32_t n = r.U16();
      for (uint32_t i = 0; i < n; ++i) {
        Metrics m;
        m.left = static_cast<int>(r.Byte()) - 0x80;
        m.right = static_cast<int>(r.Byte()) - 0x80;
        m.advance = static_cast<int>(r.Byte()) - 0x80;
        m.ascent = static_cast<int>(r.Byte()) - 0x80;
        m.descent = static_cast<int>(r.Byte()) - 0x80;
        metrics.push_back(m);
      }
    } else {
      uint32_t n = r.U32();
      for (uint32_t i = 0; i < n; ++i) {
        Metrics m;
        m.left = r.S16(), m.right = r.S16(), m.advance = r.S16(), m.ascent = r.S16(), m.descent = r.S16();
        r.U16();  // attributes
        metrics.push_back(m);
      }
    }
  }
  {
    Reader r = open(kBitmaps, format);
    uint32_t n = r.U32();
    if (n != metrics.size()) throw std::runtime_error("bitmap and metrics counts differ");
    std::vector<uint32_t> offsets(n);
    for (auto& offset : offsets) offset = r.U32();
    uint32_t sizes[4];
    for (auto& size : sizes) size = r.U32();
    size_t base = r.at;
    int pad = 1 << (format & 3);
    bool msbBits = (format & 8) != 0;
    bool msbBytes = (format & 4) != 0;
    int unit = 1 << ((format >> 4) & 3);
    for (uint32_t g = 0; g < n; ++g) {
      Glyph glyph;
      glyph.metrics = metrics[g];
      int width = std::max(0, metrics[g].right - metrics[g].left);
      int height = std::max(0, metrics[g].ascent + metrics[g].descent);
      int stride = (width + 7) / 8;
      int padded = ((stride + pad - 1) / pad) * pad;
      for (int y = 0; y < height; ++y)
        for (int byte = 0; byte < stride; ++byte) {
          size_t at = base + offsets[g] + static_cast<size_t>(y) * padded + byte;
          // Bytes stored in the other order than the bits swap within a scan unit.
          if (msbBits != msbBytes && unit > 1) at = (at - (at - base) % unit) + (unit - 1 - (at - base) % unit);
          if (at >= data.size()) throw std::runtime_error("truncated bitmap");
          uint8_t value = static_cast<uint8_t>(data[at]);
          if (!msbBits) {
            uint8_t reversed = 0;
            for (int bit = 0; bit < 8; ++bit)
              if (value & (1 << bit)) reversed |= static_cast<uint8_t>(0x80 >> bit);
            value = reversed;
          }
          glyph.rows.push_back(value);
        }
      font.glyphs.push_back(std::move(glyph));
    }
  }
  {
    Reader r = open(kEncodings, format);
    int min2 = r.S16(), max2 = r.S16(), min1 = r.S16(), max1 = r.S16();
    font.defaultChar = r.S16();
    font.glyphOfChar.assign(256, -1);
    for (int b1 = min1; b1 <= max1; ++b1)
      for (int b2 = min2; b2 <= max2; ++b2) {
        uint32_t index = r.U16();
        if (b1 == 0 && b2 >= 0 && b2 < 256 && index != 0xFFFF && index < font.glyphs.size())
          font.glyphOfChar[b2] = static_cast<int>(index);
      }
  }
  return font;
}

void Emit(std::ostream& out, const std::string& name, const Font& font) {
  int fallback = font.defaultChar >= 0 && font.defaultChar < 256 ? font.glyphOfChar[font.defaultChar] : -1;
  if (fallback < 0) fallback = font.glyphOfChar['?'];
  std::ostringstream bits, glyphs;
  size_t offset = 0;
  for (int c = 0x20; c <= 0xFF; ++c) {
    int index = font.glyphOfChar[c] >= 0 ? font.glyphOfChar[c] : fallback;
    const Glyph& glyph = font.glyphs.at(index);
    const Metrics& m = glyph.metrics;
    glyphs << "    {" << m.advance << ", " << m.left << ", " << m.ascent << ", " << (m.right - m.left) << ", "
           << (m.ascent + m.descent) << ", " << offset << "},\n";
    for (uint8_t byte : glyph.rows) bits << static_cast<int>(byte) << ",";
    bits << "\n";
    offset += glyph.rows.size();
  }
  out << "static const unsigned char k" << name << "Bits[] = {\n" << bits.str() << "0};\n";
  out << "const BitmapFont " << name << " = {" << font.ascent << ", " << font.descent << ", k" << name
      << "Bits, {\n"
      << glyphs.str() << "}};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kxfontgen OUTPUT.cpp NAME=FONT.pcf.gz...\n");
    return 2;
  }
  try {
    std::ostringstream out;
    out << "// Generated by kxfontgen from X11 bitmap fonts; do not edit.\n"
        << "#include \"gdi/bitmap_font.h\"\n\nnamespace gdi::fonts {\n\n";
    for (int i = 2; i < argc; ++i) {
      std::string argument = argv[i];
      size_t equals = argument.find('=');
      if (equals == std::string::npos) throw std::runtime_error("expected NAME=FONT: " + argument);
      Emit(out, argument.substr(0, equals), ReadPcf(Gunzip(argument.substr(equals + 1))));
    }
    out << "}  // namespace gdi::fonts\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    if (!file) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kxfontgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
