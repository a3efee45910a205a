// Walks a finished archive (or a spanned set's parts) the way the extractor
// reads it: local headers only, signatures and headers read whole, names read
// without a disk change, extra fields and descriptors skipped by seeking,
// entry data read in 2048-byte pieces that may run over a disk end. Every
// entry's data is decrypted (password "geheim"), inflated and CRC-checked.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "kxmake_fixture.h"

namespace kxtest {

struct WalkedEntry {
  std::string name;  // as stored (code page 850)
  uint16_t flags, method;
  uint32_t crc, compressedSize, uncompressedSize;
  bool dataOk;
};

class ExtractorWalk {
 public:
  ExtractorWalk(std::vector<std::string> parts, size_t start, bool spanning)
      : parts_(std::move(parts)), pos_(start), spanning_(spanning) {}

  // Returns false (with a failure recorded) where the extractor would fail.
  bool Walk(std::vector<WalkedEntry>& entries) {
    for (;;) {
      std::string sig;
      if (!ReadRecord(4, sig)) return Fail("signature cut short");
      uint32_t s = Get32(sig, 0);
      if (s == 0x04034B50) {
        if (!Entry(entries)) return false;
      } else if (s == 0x08074B50 && spanning_) {
        continue;
      } else if (s == 0x02014B50) {
        if (spanning_) return true;
        std::string h;
        if (!Read(42, h)) return Fail("central header cut short");
        pos_ += Get16(h, 24) + Get16(h, 26) + Get16(h, 28);
      } else if (s == 0x06054B50) {
        std::string h;
        if (!Read(18, h)) return Fail("end record cut short");
        return true;
      } else {
        return Fail("unexpected signature " + std::to_string(s));
      }
    }
  }

 private:
  bool Fail(const std::string& why) {
    ADD_FAILURE() << "the extractor would fail: " << why << " (disk " << disk_ + 1 << ", offset " << pos_ << ")";
    return false;
  }
  const std::string& Part() { return parts_[disk_]; }
  size_t Available() { return pos_ < Part().size() ? Part().size() - pos_ : 0; }
  bool Read(size_t n, std::string& out) {
    if (Available() < n) return false;
    out = Part().substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool NextDisk() {
    if (!spanning_ || disk_ + 1 >= parts_.size()) return false;
    ++disk_;
    pos_ = 0;
    return true;
  }
  // A short read of a signature or header drops what arrived and reads again
  // from the start of the next part.
  bool ReadRecord(size_t n, std::string& out) {
    if (Read(n, out)) return true;
    pos_ += Available();
    return NextDisk() && Read(n, out);
  }
  bool ReadData(size_t n, std::string& out) {
    out.clear();
    while (out.size() < n) {
      size_t want = std::min<size_t>(2048, n - out.size());
      size_t got = std::min(want, Available());
      out += Part().substr(pos_, got);
      pos_ += got;
      if (got < want && !NextDisk()) return false;
    }
    return true;
  }

  bool Entry(std::vector<WalkedEntry>& entries) {
    std::string h, name;
    if (!ReadRecord(26, h)) return Fail("local header cut short");
    WalkedEntry e{"", Get16(h, 2), Get16(h, 4), Get32(h, 10), Get32(h, 14), Get32(h, 18), false};
    uint16_t time = Get16(h, 6);
    if (Get16(h, 22) > 200) return Fail("name longer than 200");
    if (!Read(Get16(h, 22), name)) return Fail("name cut short");
    e.name = name;
    pos_ += Get16(h, 24);
    bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    std::string data;
    if (folder) {
      if (e.uncompressedSize == 0 && e.compressedSize != 0) pos_ += e.compressedSize;
      e.dataOk = true;
    } else {
      // The encryption header is read in one piece, without a disk change.
      std::string header;
      if ((e.flags & 1) && !Read(12, header)) return Fail("encryption header of " + name + " cut short");
      if (!ReadData(e.compressedSize - header.size(), data)) return Fail("data of " + name + " cut short");
      data = header + data;
      e.dataOk = Check(e, time, data);
    }
    if (e.flags & 8) pos_ += 16;
    entries.push_back(e);
    return true;
  }

  static bool Check(const WalkedEntry& e, uint16_t time, std::string data) {
    if (e.flags & 1) {
      uint32_t keys[3] = {0x12345678, 0x23456789, 0x34567890};
      auto update = [&](uint8_t c) {
        keys[0] = CrcStep(keys[0], c);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813 + 1;
        keys[2] = CrcStep(keys[2], static_cast<uint8_t>(keys[1] >> 24));
      };
      for (char c : std::string("geheim")) update(static_cast<uint8_t>(c));
      for (char& c : data) {
        uint32_t t = (keys[2] & 0xFFFF) | 2;
        c = static_cast<char>(c ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8));
        update(static_cast<uint8_t>(c));
      }
      if (data.size() < 12) return false;
      uint8_t check = static_cast<uint8_t>(data[11]);
      uint8_t expected = (e.flags & 8) ? static_cast<uint8_t>(time >> 8) : static_cast<uint8_t>(e.crc >> 24);
      if (check != expected) return false;
      data.erase(0, 12);
    }
    std::string plain;
    if (e.method == 0) {
      plain = data;
    } else {
      z_stream z{};
      inflateInit2(&z, -15);
      plain.resize(e.uncompressedSize + 1);
      z.next_in = reinterpret_cast<Bytef*>(data.data());
      z.avail_in = static_cast<uInt>(data.size());
      z.next_out = reinterpret_cast<Bytef*>(plain.data());
      z.avail_out = static_cast<uInt>(plain.size());
      int rc = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      if (rc != Z_STREAM_END) return false;
      plain.resize(z.total_out);
    }
    return plain.size() == e.uncompressedSize && Crc(plain) == e.crc;
  }

  static uint32_t CrcStep(uint32_t crc, uint8_t c) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    return crc;
  }

  std::vector<std::string> parts_;
  size_t pos_;
  bool spanning_;
  size_t disk_ = 0;
};

}  // namespace kxtest
