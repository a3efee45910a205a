/*
 * Reads a ZIP archive by finding its end record, walking the central directory and checking each
 * entry against what the extractor accepts, then writes the entries back as a new archive whose
 * offsets start at a chosen base. ReadZip fills a ZipArchive whose names are converted to code
 * page 850, whose flags and extras are trimmed, and whose dataOffset points into the input. That
 * same input string must then be passed to LocalRecord and WriteZip, which copy each entry's data
 * from it untouched. WriteZip lays out all local records, then the central records pointing back
 * at them, then the end record, and refuses any result that would need ZIP64.
 */
#include "zip_archive.h"

#include <zlib.h>

#include <algorithm>

#include "bytes.h"
#include "codepages.h"

namespace {

// These ZIP64 records are located only to learn where the central directory ends; no value is
// taken from them.
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr uint32_t Zip64EndSignature = 0x06064B50;
constexpr size_t Zip64LocatorBytes = 20;
constexpr size_t Zip64EndBytes = 56;

// Strong encryption and masked headers are refused, and the UTF-8 bit is dropped once names become
// code page 850.
constexpr uint16_t FlagStrongEncryption = 0x0040;
constexpr uint16_t FlagUtf8 = 0x0800;
constexpr uint16_t FlagMaskedHeaders = 0x2000;
// A ZIP64 block in the central extra makes the entry refused, while a local one is stripped; the
// Unicode path block supplies a UTF-8 name and is then removed from both extras.
constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint16_t UnicodePathExtraId = 0x7075;

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Hosts whose names are the file system's bytes: Unix and its relatives.
bool IsUnixHost(uint16_t versionMadeBy) {
  // The host id sits in the high byte of version made by.
  int host = versionMadeBy >> 8;
  return host == 3 || host == 19;
}

std::string Quoted(const std::string& name) { return "entry \"" + name + "\": "; }

// The extra field without the blocks of the given id.
std::string WithoutExtra(const std::string& extra, uint16_t id) {
  std::string out;
  // Each block is a 16-bit id, a 16-bit body length and the body, so a body of 6 bytes spans 10;
  // trailing bytes too few for a block header are dropped from the output.
  for (size_t at = 0; at + 4 <= extra.size();) {
    size_t length = 4 + Get16(extra, at + 2);
    // Blocks of the given id that were already skipped reappear too, since the whole field is
    // returned.
    if (at + length > extra.size()) return extra;  // not in blocks: leave it alone
    if (Get16(extra, at) != id) out += extra.substr(at, length);
    at += length;
  }
  return out;
}

// Finds the first block with the id and copies its body, without the 4-byte header, when body is
// given; a field that is not made of whole blocks reports no block.
bool HasExtra(const std::string& extra, uint16_t id, std::string* body = nullptr) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    size_t length = Get16(extra, at + 2);
    if (at + 4 + length > extra.size()) return false;
    if (Get16(extra, at) == id) {
      if (body) *body = extra.substr(at + 4, length);
      return true;
    }
    at += 4 + length;
  }
  return false;
}

// The ZIP64 end record lies right in front of its locator; its size field
// counts the bytes behind the first 12.
size_t Zip64EndStart(const std::string& input, size_t locator) {
  // Scans backward from the latest start at which a record could still end at the locator. For a
  // 56-byte record the size field holds 44, so at + 12 + 44 equals the locator.
  for (size_t at = locator >= Zip64EndBytes ? locator - Zip64EndBytes + 1 : 0; at-- > 0;) {
    if (Get32(input, at) != Zip64EndSignature) continue;
    uint64_t size = Get32(input, at + 4) | static_cast<uint64_t>(Get32(input, at + 8)) << 32;
    if (at + 12 + size == locator) return at;
  }
  throw KxError("damaged archive: ZIP64 end record locator without its record");
}

// The end record whose comment ends where the input ends; else, for writers
// that pad their output to whole blocks (tar-style tools writing to a pipe),
// the last one behind which nothing but zero bytes follows.
size_t FindEndRecord(const std::string& input) {
  if (input.size() < ZipEndBytes) throw KxError("not a ZIP archive (too short for an end record)");
  // Never looks further back than a record carrying the longest possible comment (0xFFFF bytes)
  // could start and still reach to; the first signature whose computed record end passes fits
  // wins.
  auto search = [&](size_t from, size_t to, auto fits) -> size_t {
    size_t lowest = to > ZipEndBytes + 0xFFFF ? to - ZipEndBytes - 0xFFFF : 0;
    for (size_t at = from + 1; at-- > lowest;)
      if (Get32(input, at) == ZipEndSignature && fits(at + ZipEndBytes + Get16(input, at + 20))) return at;
    return std::string::npos;
  };
  size_t last = input.size() - ZipEndBytes;
  // First pass: a record at p with a 5-byte comment matches only when p + ZipEndBytes + 5 equals
  // input.size().
  size_t at = search(last, input.size(), [&](size_t recordEnd) { return recordEnd == input.size(); });
  if (at != std::string::npos) return at;
  // Second pass: used is the length without trailing zero bytes; the record must reach at least
  // that far and stay inside the input. An all-zero input gives 0.
  size_t used = input.find_last_not_of('\0');
  used = used == std::string::npos ? 0 : used + 1;
  at = search(last, used, [&](size_t recordEnd) { return recordEnd >= used && recordEnd <= input.size(); });
  if (at != std::string::npos) return at;
  throw KxError("not a ZIP archive, or a damaged one (no end of central directory record)");
}

// The name as the extractor will read it, in code page 850.
void ConvertName(ZipEntry& entry, const std::string& raw, uint16_t flags, const std::string& centralExtra) {
  // A UTF-8 name is taken from the flag, then from a Unicode path block, then from raw non-ASCII
  // bytes that are valid UTF-8 from a Unix-like host; otherwise the raw bytes count as code page
  // 850 already.
  std::string utf8;
  bool fromUtf8 = false;
  std::string unicodePath;
  // The Unicode path block is a version byte, the CRC-32 of the name field, then the UTF-8 name,
  // hence the 5-byte minimum; a version other than 1 or a CRC mismatch leaves the block unused.
  if (flags & FlagUtf8) {
    utf8 = raw;
    fromUtf8 = true;
  } else if (HasExtra(centralExtra, UnicodePathExtraId, &unicodePath) && unicodePath.size() >= 5 &&
             unicodePath[0] == 1 &&
             Get32(unicodePath, 1) == crc32(0, reinterpret_cast<const Bytef*>(raw.data()), raw.size())) {
    // Writers that keep the name field in their own code page carry the
    // UTF-8 name in this block.
    utf8 = unicodePath.substr(5);
    fromUtf8 = true;
  } else if (IsUnixHost(entry.versionMadeBy) && !IsAscii(raw) && IsUtf8(raw)) {
    // Unix writers store the file system's bytes, which are UTF-8 there;
    // other ZIP tools on such systems show them as UTF-8 too.
    utf8 = raw;
    fromUtf8 = true;
  }
  if (fromUtf8) {
    entry.displayName = utf8;
    // A name with no code page 850 form stops reading, since the extractor sees only that form.
    auto oem = FromUtf8(utf8, CodePage::Oem850);
    if (!oem) throw KxError(Quoted(utf8) + "the name has no code page 850 form");
    entry.name = *oem;
    // Tell other ZIP tools that the name is now an OEM name.
    if (!IsAscii(entry.name)) entry.versionMadeBy &= 0x00FF;
  } else {
    entry.name = raw;
    // Raw bytes are kept as the name and translated to UTF-8 only for messages.
    entry.displayName = ToUtf8(raw, CodePage::Oem850);
  }
  // The limit is on the converted bytes, whose length can differ from the UTF-8 name shown.
  if (entry.name.size() > ZipNameLimit)
    throw KxError(Quoted(entry.displayName) + "the name is longer than 200 bytes (" +
                  std::to_string(entry.name.size()) + ")");
}

}  // namespace

ZipArchive ReadZip(const std::string& input) {
  size_t end = FindEndRecord(input);
  // Streaming writers add ZIP64 end records even when every value fits the
  // classic record; only values that need ZIP64 are refused (below).
  size_t centralEnd = end;
  // A ZIP64 locator right before the end record means the central directory ends at the ZIP64 end
  // record instead.
  if (end >= Zip64LocatorBytes && Get32(input, end - Zip64LocatorBytes) == Zip64LocatorSignature) {
    centralEnd = Zip64EndStart(input, end - Zip64LocatorBytes);
  }
  uint16_t thisDisk = Get16(input, end + 4);
  uint16_t centralDisk = Get16(input, end + 6);
  uint16_t entriesHere = Get16(input, end + 8);
  uint16_t entriesTotal = Get16(input, end + 10);
  uint32_t centralSize = Get32(input, end + 12);
  uint32_t centralOffset = Get32(input, end + 16);
  // These all-ones values tell readers to look in ZIP64 records for the real value.
  if (entriesHere == 0xFFFF || entriesTotal == 0xFFFF || centralSize == 0xFFFFFFFF || centralOffset == 0xFFFFFFFF)
    throw KxError("ZIP64 archives are not supported");
  if (thisDisk != 0 || centralDisk != 0 || entriesHere != entriesTotal)
    throw KxError("archives that span several disks are not supported as input");
  if (centralSize > centralEnd) throw KxError("damaged archive: the central directory does not fit");
  // Data in front of the archive (another program, say) shifts every offset.
  size_t centralStart = centralEnd - centralSize;
  // Example: a 1000-byte program in front of an archive whose directory claims offset 5000 puts
  // the directory at 6000, so shift is 1000 and each local offset below gains 1000. A directory
  // found before its claimed offset cannot come from a prefix.
  if (centralStart < centralOffset) throw KxError("damaged archive: central directory offset out of range");
  size_t shift = centralStart - centralOffset;

  ZipArchive archive;
  // FindEndRecord already made sure that this comment ends inside the input.
  archive.comment = input.substr(end + ZipEndBytes, Get16(input, end + 20));
  size_t at = centralStart;
  // Every bound is checked against centralEnd, so a wrong count or length stops with an error
  // before any end record is read as a header.
  for (unsigned i = 0; i < entriesTotal; ++i) {
    if (at + ZipCentralBytes > centralEnd || Get32(input, at) != ZipCentralSignature)
      throw KxError("damaged archive: central directory entry " + std::to_string(i + 1) + " is missing");
    ZipEntry e;
    e.versionMadeBy = Get16(input, at + 4);
    e.versionNeeded = Get16(input, at + 6);
    uint16_t flags = Get16(input, at + 8);
    e.method = Get16(input, at + 10);
    e.time = Get16(input, at + 12);
    e.date = Get16(input, at + 14);
    e.crc = Get32(input, at + 16);
    e.compressedSize = Get32(input, at + 20);
    e.uncompressedSize = Get32(input, at + 24);
    uint16_t nameLength = Get16(input, at + 28);
    uint16_t extraLength = Get16(input, at + 30);
    uint16_t commentLength = Get16(input, at + 32);
    uint16_t diskStart = Get16(input, at + 34);
    e.internalAttributes = Get16(input, at + 36);
    e.externalAttributes = Get32(input, at + 38);
    uint32_t localOffset = Get32(input, at + 42);
    if (at + ZipCentralBytes + nameLength + extraLength + commentLength > centralEnd)
      throw KxError("damaged archive: central directory entry " + std::to_string(i + 1) + " is cut short");
    std::string rawName = input.substr(at + ZipCentralBytes, nameLength);
    e.centralExtra = input.substr(at + ZipCentralBytes + nameLength, extraLength);
    e.comment = input.substr(at + ZipCentralBytes + nameLength + extraLength, commentLength);
    at += ZipCentralBytes + nameLength + extraLength + commentLength;

    // Converted first so every later message names the entry in UTF-8.
    ConvertName(e, rawName, flags, e.centralExtra);
    const std::string where = Quoted(e.displayName);
    if (e.compressedSize == 0xFFFFFFFF || e.uncompressedSize == 0xFFFFFFFF || localOffset == 0xFFFFFFFF ||
        diskStart == 0xFFFF || HasExtra(e.centralExtra, Zip64ExtraId))
      throw KxError(where + "ZIP64 entries are not supported");
    if (diskStart != 0) throw KxError("archives that span several disks are not supported as input");
    if (flags & (FlagStrongEncryption | FlagMaskedHeaders))
      throw KxError(where + "strong encryption is not supported (only the traditional ZIP password)");
    if (e.method != 0 && e.method != 8)
      throw KxError(where + "compression method " + std::to_string(e.method) +
                    " is not supported (only stored and deflated)");

    // Bit 3 stays on encrypted entries: their check byte depends on it.
    // Elsewhere the sizes move into the local header and the descriptor goes.
    e.flags = flags & ~FlagUtf8;
    // Nothing written here needs more than deflate and the traditional cipher.
    e.versionNeeded = std::min<uint16_t>(e.versionNeeded, 20);
    if (!(e.flags & ZipFlagEncrypted)) e.flags &= ~ZipFlagDescriptor;
    // The block describes the old name bytes, which may have changed.
    e.centralExtra = WithoutExtra(e.centralExtra, UnicodePathExtraId);

    // Local offsets count from the archive's own start, so the shift maps them into input.
    size_t local = localOffset + shift;
    if (local + ZipLocalBytes > centralStart || Get32(input, local) != ZipLocalSignature)
      throw KxError(where + "damaged archive: no local header at offset " + std::to_string(localOffset));
    uint16_t localNameLength = Get16(input, local + 26);
    uint16_t localExtraLength = Get16(input, local + 28);
    // The local header's own name and extra lengths are used, and they may differ from the central
    // ones.
    e.dataOffset = local + ZipLocalBytes + localNameLength + localExtraLength;
    // Written as a subtraction, so a huge compressedSize cannot wrap past centralStart.
    if (e.dataOffset > centralStart || centralStart - e.dataOffset < e.compressedSize)
      throw KxError(where + "damaged archive: the entry's data runs past the central directory");
    // Sizes in a local ZIP64 block would contradict the header written here.
    e.localExtra = WithoutExtra(
        WithoutExtra(input.substr(local + ZipLocalBytes + localNameLength, localExtraLength), Zip64ExtraId),
        UnicodePathExtraId);
    archive.entries.push_back(std::move(e));
  }
  return archive;
}

// Builds the header from the entry's converted fields, so sizes and CRC are always filled in, then
// copies compressedSize bytes from input at dataOffset; input must be the string ReadZip read.
std::string LocalRecord(const ZipEntry& e, const std::string& input) {
  std::string r;
  Append32(r, ZipLocalSignature);
  Append16(r, e.versionNeeded);
  Append16(r, e.flags);
  Append16(r, e.method);
  Append16(r, e.time);
  Append16(r, e.date);
  Append32(r, e.crc);
  Append32(r, e.compressedSize);
  Append32(r, e.uncompressedSize);
  Append16(r, static_cast<uint16_t>(e.name.size()));
  Append16(r, static_cast<uint16_t>(e.localExtra.size()));
  r += e.name;
  r += e.localExtra;
  r.append(input, e.dataOffset, e.compressedSize);
  // After ReadZip only encrypted entries keep bit 3, so only they get this 16-byte descriptor.
  if (e.HasDescriptor()) {
    Append32(r, ZipDescriptorSignature);
    Append32(r, e.crc);
    Append32(r, e.compressedSize);
    Append32(r, e.uncompressedSize);
  }
  return r;
}

std::string CentralRecord(const ZipEntry& e, uint32_t localOffset, uint16_t disk) {
  std::string r;
  Append32(r, ZipCentralSignature);
  Append16(r, e.versionMadeBy);
  Append16(r, e.versionNeeded);
  Append16(r, e.flags);
  Append16(r, e.method);
  Append16(r, e.time);
  Append16(r, e.date);
  Append32(r, e.crc);
  Append32(r, e.compressedSize);
  Append32(r, e.uncompressedSize);
  Append16(r, static_cast<uint16_t>(e.name.size()));
  Append16(r, static_cast<uint16_t>(e.centralExtra.size()));
  Append16(r, static_cast<uint16_t>(e.comment.size()));
  Append16(r, disk);
  Append16(r, e.internalAttributes);
  Append32(r, e.externalAttributes);
  Append32(r, localOffset);
  r += e.name;
  r += e.centralExtra;
  r += e.comment;
  return r;
}

void CheckEntryCount(const ZipArchive& archive) {
  if (archive.entries.size() > 0xFFFF)
    throw KxError("the archive would hold " + std::to_string(archive.entries.size()) +
                  " entries; at most 65535 fit without ZIP64, which the program cannot read");
}

// Summed in 64 bits so the check sees the true total: two entries of 3 GB give 6 GB and throw.
uint32_t TotalUncompressedSize(const ZipArchive& archive) {
  uint64_t total = 0;
  for (const ZipEntry& e : archive.entries) total += e.uncompressedSize;
  if (total > 0xFFFFFFFF) throw KxError("the entries hold more than 4 GB in all");
  return static_cast<uint32_t>(total);
}

bool AnyEncrypted(const ZipArchive& archive) {
  for (const ZipEntry& e : archive.entries)
    if (e.Encrypted()) return true;
  return false;
}

// With base 1000, for a program of that size in front, the first local header is recorded at
// offset 1000.
WrittenZip WriteZip(const ZipArchive& archive, const std::string& input, uint32_t base) {
  CheckEntryCount(archive);
  WrittenZip out;
  std::vector<uint32_t> offsets;
  for (const ZipEntry& e : archive.entries) {
    // Each offset is taken before its record is appended.
    offsets.push_back(base + static_cast<uint32_t>(out.bytes.size()));
    out.bytes += LocalRecord(e, input);
  }
  size_t centralStart = out.bytes.size();
  for (size_t i = 0; i < archive.entries.size(); ++i) out.bytes += CentralRecord(archive.entries[i], offsets[i]);
  uint64_t centralSize = out.bytes.size() - centralStart;
  // base, the records, the end record and its comment must all stay addressable by 32-bit offsets.
  if (base + static_cast<uint64_t>(out.bytes.size()) + ZipEndBytes + archive.comment.size() > 0xFFFFFFFF)
    throw KxError("the finished file would be larger than 4 GB");
  // Counted within bytes, without base.
  out.endRecordPosition = static_cast<uint32_t>(out.bytes.size());
  Append32(out.bytes, ZipEndSignature);
  // Both disk numbers are 0 because the archive is written as one piece.
  Append16(out.bytes, 0);
  Append16(out.bytes, 0);
  Append16(out.bytes, static_cast<uint16_t>(archive.entries.size()));
  Append16(out.bytes, static_cast<uint16_t>(archive.entries.size()));
  Append32(out.bytes, static_cast<uint32_t>(centralSize));
  Append32(out.bytes, base + static_cast<uint32_t>(centralStart));
  Append16(out.bytes, static_cast<uint16_t>(archive.comment.size()));
  out.bytes += archive.comment;
  // These may still throw; nothing is returned unless all checks pass.
  out.totalSize = TotalUncompressedSize(archive);
  out.encrypted = AnyEncrypted(archive);
  return out;
}
