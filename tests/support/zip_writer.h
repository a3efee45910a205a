// Writes small ZIP archives byte by byte, so that tests control every field
// the walker reads: methods, flags, descriptors, names, CRCs and offsets.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

struct Entry {
  std::string name;
  std::string data;
  uint16_t method = 0;          // 0 stored, 8 deflated, anything else as is
  bool descriptor = false;      // flag bit 3, sizes and CRC only behind the data
  bool zeroLocalSizes = false;  // with descriptor: local CRC and sizes left 0, as streaming writers do
  int32_t crcDelta = 0;         // added to the stored CRC (a damaged archive)
  uint16_t time = 0x6B2A;       // 13:25:20
  uint16_t date = 0x5A8C;       // 2025-04-12
};

struct Layout {
  size_t centralStart = 0;
  size_t endStart = 0;
  std::vector<size_t> localStarts;
};

inline void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate (no zlib header) of the data, at a level and with a strategy of zlib's.
inline std::string Deflate(const std::string& data, int level = 9, int strategy = Z_DEFAULT_STRATEGY) {
  std::string out(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string Build(const std::vector<Entry>& entries, Layout* layout = nullptr, const std::string& prefix = "") {
  std::string out = prefix;
  std::string central;
  Layout positions;
  for (const Entry& e : entries) {
    std::string body = e.method == 8 ? Deflate(e.data) : e.data;
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                               static_cast<uInt>(e.data.size())) + e.crcDelta);
    uint16_t flags = e.descriptor ? 8 : 0;
    bool hide = e.descriptor && e.zeroLocalSizes;
    size_t offset = out.size() - prefix.size();
    positions.localStarts.push_back(out.size());
    out += "PK\3\4";
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.method);
    Put16(out, e.time);
    Put16(out, e.date);
    Put32(out, hide ? 0 : crc);
    Put32(out, hide ? 0 : static_cast<uint32_t>(body.size()));
    Put32(out, hide ? 0 : static_cast<uint32_t>(e.data.size()));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    out += e.name + body;
    if (e.descriptor) {
      out += "PK\7\10";
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(body.size()));
      Put32(out, static_cast<uint32_t>(e.data.size()));
    }
    central += "PK\1\2";
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.method);
    Put16(central, e.time);
    Put16(central, e.date);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(body.size()));
    Put32(central, static_cast<uint32_t>(e.data.size()));
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, static_cast<uint32_t>(offset));
    central += e.name;
  }
  positions.centralStart = out.size();
  out += central;
  positions.endStart = out.size();
  out += "PK\5\6";
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, static_cast<uint32_t>(positions.centralStart - prefix.size()));
  Put16(out, 0);
  if (layout) *layout = positions;
  return out;
}

}  // namespace ziptest
