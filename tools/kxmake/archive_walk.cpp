/*
 * Walks the ZIP records of one archive, or of a set of disk parts, in the order the extractor
 * reads them, and collects each entry's header fields and raw data into a WalkResult. Walker keeps
 * a part index and a position within that part. ReadRecord moves to the next part only when a
 * whole record does not fit, while ReadData lets entry data run across parts in 2048-byte pieces.
 * The first problem ends the walk, keeping the entries read so far. CheckEntryData then verifies
 * one walked entry on its own: it decrypts the entry if needed, inflates it and compares the
 * CRC-32 and size.
 */
#include "archive_walk.h"

#include <zlib.h>

#include <cstdio>

#include "base/sfx_state.h"  // the program's own LocalHeader: the walk reads what it reads
#include "bytes.h"
#include "codepages.h"
#include "zip_archive.h"
#include "zip_crypto.h"

namespace {

constexpr size_t ReadPiece = 2048;  // the program's input buffer
// LocalHeader omits the 4-byte signature, so offsetof into it gives field positions within the
// bytes that follow the signature.
static_assert(sizeof(LocalHeader) == ZipLocalBytes - 4);

class Walker {
 public:
  Walker(const std::vector<std::string>& parts, size_t start, bool spanning)
      : parts_(parts), pos_(start), spanning_(spanning) {}

  WalkResult Walk() {
    WalkResult result;
    for (;;) {
      std::string sig;
      if (!ReadRecord(4, sig)) return Fail(result, "the archive ends before its end record");
      uint32_t s = Get32(sig, 0);
      if (s == ZipLocalSignature) {
        if (!Entry(result)) return result;
      } else if (s == ZipDescriptorSignature && spanning_) {
        continue;  // the split archive's opening marker
      } else if (s == ZipCentralSignature) {
        // A disk set ends at its first central header, without reading the directory or setting
        // endRecordSeen.
        if (spanning_) return result;  // the program stops here on a disk set
        std::string h;
        if (!Read(ZipCentralBytes - 4, h)) return Fail(result, "a central directory header is cut short");
        // Offsets 24, 26 and 28 after the signature hold the name, extra and comment lengths. The
        // skip is not bounded by the part's size; once it passes the end, Available returns 0 and
        // the next ReadRecord fails.
        pos_ += size_t{Get16(h, 24)} + Get16(h, 26) + Get16(h, 28);
      } else if (s == ZipEndSignature) {
        std::string h;
        if (!Read(ZipEndBytes - 4, h)) return Fail(result, "the end record is cut short");
        result.endRecordSeen = true;
        // Offset 6 after the signature is the total entry count of the directory.
        result.endRecordEntries = Get16(h, 6);
        return result;
      } else {
        char text[80];
        std::snprintf(text, sizeof text, "no ZIP record where one should begin (bytes %08x)", s);
        return Fail(result, text);
      }
    }
  }

 private:
  // Returns the result so that callers can write return Fail(...). Disks are shown counting from
  // one: disk_ 0 at pos_ 30 gives "(disk 1, offset 30)".
  WalkResult& Fail(WalkResult& result, const std::string& why) {
    result.problem = why + " (";
    if (spanning_) result.problem += "disk " + std::to_string(disk_ + 1) + ", ";
    result.problem += "offset " + std::to_string(pos_) + ")";
    return result;
  }
  const std::string& Part() const { return parts_[disk_]; }
  size_t Available() const { return pos_ < Part().size() ? Part().size() - pos_ : 0; }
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
      // Example: n = 5000 with 3000 bytes left in the part reads 2048, then 952 of the next 2048.
      // It then moves to the next part and reads the remaining 2000 there.
      size_t want = std::min(ReadPiece, n - out.size());
      size_t got = std::min(want, Available());
      out.append(Part(), pos_, got);
      pos_ += got;
      if (got < want && !NextDisk()) return false;
    }
    return true;
  }

  bool Entry(WalkResult& result) {
    std::string h, name;
    // The disk is taken before the header is read, while disk_ still names the part where the
    // record began.
    size_t disk = disk_;
    // The comma expression records the problem and then returns false.
    if (!ReadRecord(sizeof(LocalHeader), h)) return Fail(result, "a local header is cut short"), false;
    WalkedEntry e;
    e.flags = Get16(h, offsetof(LocalHeader, Flags));
    e.method = Get16(h, offsetof(LocalHeader, Method));
    e.time = Get16(h, offsetof(LocalHeader, ModTime));
    e.date = Get16(h, offsetof(LocalHeader, ModDate));
    e.crc = Get32(h, offsetof(LocalHeader, Crc32));
    e.compressedSize = Get32(h, offsetof(LocalHeader, CompressedSize));
    e.uncompressedSize = Get32(h, offsetof(LocalHeader, UncompressedSize));
    e.disk = disk;
    const uint16_t nameLength = Get16(h, offsetof(LocalHeader, NameLength));
    if (nameLength > ZipNameLimit) return Fail(result, "an entry name is longer than 200 bytes"), false;
    if (!Read(nameLength, name)) return Fail(result, "an entry name is cut short"), false;
    e.name = name;
    // The extra field is skipped by its stated length without a bounds check.
    pos_ += Get16(h, offsetof(LocalHeader, ExtraLength));
    const std::string shown = "entry \"" + ToUtf8(name, CodePage::Oem850) + "\": ";
    if (e.Folder()) {
      // A folder whose data is not read still has any nonzero compressed size skipped.
      if (e.uncompressedSize == 0 && e.compressedSize != 0) pos_ += e.compressedSize;
    } else {
      // The encryption header is read in one piece, without a disk change.
      std::string header;
      if (e.Encrypted()) {
        if (e.compressedSize < EncryptionHeaderBytes)
          return Fail(result, shown + "encrypted, but smaller than its encryption header"), false;
        // Plain Read, so an encryption header split across two parts fails.
        if (!Read(EncryptionHeaderBytes, header)) return Fail(result, shown + "the encryption header is cut short"), false;
      }
      std::string data;
      if (!ReadData(e.compressedSize - header.size(), data)) return Fail(result, shown + "the data is cut short"), false;
      e.data = header + data;
    }
    // The descriptor is skipped unread, so the entry keeps the CRC and sizes from its local
    // header.
    if (e.flags & ZipFlagDescriptor) pos_ += ZipDescriptorBytes;
    result.entries.push_back(std::move(e));
    return true;
  }

  const std::vector<std::string>& parts_;
  size_t pos_;
  bool spanning_;
  size_t disk_ = 0;
};

}  // namespace

WalkResult WalkArchive(const std::vector<std::string>& parts, size_t start, bool spanning) {
  // With no parts, Part() would have nothing to index.
  if (parts.empty()) {
    WalkResult result;
    result.problem = "no archive";
    return result;
  }
  return Walker(parts, start, spanning).Walk();
}

std::string CheckEntryData(const WalkedEntry& e, const std::string* password) {
  if (e.Folder() || e.compressedSize == 0) return "";
  std::string data = e.data;
  if (e.Encrypted()) {
    if (!password) return "encrypted, and no password was given";
    // The expected check byte is the high byte of the modification time when a descriptor follows,
    // and the high byte of the CRC otherwise.
    uint8_t check = (e.flags & ZipFlagDescriptor) ? static_cast<uint8_t>(e.time >> 8) : static_cast<uint8_t>(e.crc >> 24);
    if (!DecryptEntry(*password, data, check)) return "the password does not fit";
  }
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t size = 0;
  if (e.method == ZipMethodStored) {
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    size = data.size();
  } else if (e.method == ZipMethodDeflated) {
    // In pieces: a damaged size field must not decide how much memory is taken.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return "out of memory for inflating";
    z.next_in = reinterpret_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    Bytef out[32768];
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = out;
      z.avail_out = sizeof out;
      rc = inflate(&z, Z_NO_FLUSH);
      size_t produced = sizeof out - z.avail_out;
      crc = static_cast<uint32_t>(crc32(crc, out, static_cast<uInt>(produced)));
      size += produced;
      // With no input left, a buffer error means the stream is truncated; rc is then not
      // Z_STREAM_END, so the entry is reported as damaged.
      if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
      // Stops once the output exceeds the stated size; rc is still Z_OK, so this also reports
      // damage.
      if (size > e.uncompressedSize) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return "the deflate data is damaged";
  } else {
    return "compression method " + std::to_string(e.method) + " is not supported";
  }
  char text[96];
  // The CRC is compared before the size, so a mismatch in both reports only the CRC.
  if (crc != e.crc) {
    std::snprintf(text, sizeof text, "CRC-32 is %08x, should be %08x", crc, e.crc);
    return text;
  }
  if (size != e.uncompressedSize)
    return "holds " + std::to_string(size) + " bytes, the header says " + std::to_string(e.uncompressedSize);
  return "";
}
