/*
 * Builds test inputs for the extractor: ZIP archives with stored, uncompressed entries, and
 * finished self-extracting files made by appending optional tail strings and a ZIP to the
 * extractor program. WriteSfxFile finds the program's configuration record by its signature and
 * writes the layout's offsets, sizes, flags and optional self-CRC into it. All multi-byte values
 * are little-endian, appended with Put16 and Put32 or overwritten in place with Set16 and Set32.
 */
#include "sfx_file.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/sfx_state.h"

namespace sfxtest {

namespace {

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Set16(std::string& bytes, size_t at, uint32_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Set32(std::string& bytes, size_t at, uint32_t v) {
  Set16(bytes, at, v & 0xFFFF);
  Set16(bytes, at + 2, v >> 16);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The local and central headers share one sequence of fixed fields through the lambda, and the
// central one adds version 20 before them and the offset of its local header after them.
// endRecordOffset, when given, receives the end record's position within the archive.
std::string ZipArchive(const std::vector<ZipEntry>& entries, uint32_t* endRecordOffset) {
  std::string zip;
  std::string central;
  const uint16_t time = 0x6000, date = 0x5A21;  // 12:00, 2025-01-01
  for (const ZipEntry& e : entries) {
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    // Taken before the local header is appended, so it is the header's own offset within the
    // archive.
    uint32_t offset = static_cast<uint32_t>(zip.size());
    auto fixed = [&](std::string& out) {
      Put16(out, 10);
      Put16(out, 0);  // flags
      Put16(out, 0);  // stored
      Put16(out, time);
      Put16(out, date);
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(e.data.size()));
      Put32(out, static_cast<uint32_t>(e.data.size()));
      Put16(out, static_cast<uint32_t>(e.name.size()));
      Put16(out, 0);  // extra
    };
    zip += "PK\x03\x04";
    fixed(zip);
    zip += e.name + e.data;
    central += "PK\x01\x02";
    Put16(central, 20);
    fixed(central);
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes
    Put32(central, offset);
    central += e.name;
  }
  uint32_t centralOffset = static_cast<uint32_t>(zip.size());
  zip += central;
  if (endRecordOffset) *endRecordOffset = static_cast<uint32_t>(zip.size());
  zip += "PK\x05\x06";
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put16(zip, static_cast<uint32_t>(entries.size()));
  Put32(zip, static_cast<uint32_t>(central.size()));
  Put32(zip, centralOffset);
  Put16(zip, 0);
  return zip;
}

std::filesystem::path ExtractorProgram() { return KX_KXSFX_PATH; }

std::string WriteSfxFile(const std::filesystem::path& path, const SfxFileLayout& layout) {
  std::string file = ReadFile(ExtractorProgram());
  const std::string signature(ConfigSignature, ConfigSignatureBytes);
  size_t record = file.find(signature);
  // Both a missing signature and a second match are rejected, because a second copy would make the
  // record to patch ambiguous.
  if (record == std::string::npos || file.find(signature, record + 1) != std::string::npos) {
    throw std::runtime_error("the configuration record is not found exactly once");
  }
  // Offsets count from the start of the whole file; for example, a 50000-byte program with tail
  // strings "a" and "bc" gets a tail at 50000 and the ZIP at 50005, since each string ends in a
  // NUL.
  uint32_t tailStart = static_cast<uint32_t>(file.size());
  if (layout.withTail) {
    for (const std::string& s : layout.tail) file += s + '\0';
  }
  uint32_t zipStart = static_cast<uint32_t>(file.size());
  uint32_t endInZip = 0;
  uint32_t totalSize = 0;
  // The sum of the entries' uncompressed sizes, truncated to 32 bits.
  for (const ZipEntry& e : layout.entries) totalSize += static_cast<uint32_t>(e.data.size());
  file += ZipArchive(layout.entries, &endInZip);

  Set32(file, record + offsetof(SfxConfig, ZipStart), zipStart);
  Set32(file, record + offsetof(SfxConfig, TailStart), layout.withTail ? tailStart : 0);
  Set32(file, record + offsetof(SfxConfig, EndRecordOffset), layout.checkEndRecord ? zipStart + endInZip : 0);
  Set32(file, record + offsetof(SfxConfig, TotalSize), totalSize);
  file[record + offsetof(SfxConfig, Flags)] = static_cast<char>(layout.flags);
  file[record + offsetof(SfxConfig, Flags2)] = static_cast<char>(layout.flags2);
  Set16(file, record + offsetof(SfxConfig, Flags3), layout.flags3);
  Set16(file, record + offsetof(SfxConfig, Complete), layout.complete);
  // The field is zeroed before the CRC is taken, because the CRC covers every byte before the ZIP,
  // including the record itself.
  Set32(file, record + offsetof(SfxConfig, SelfCrc), 0);
  if (layout.selfCheck != SfxFileLayout::SelfCheck::Off) {
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(file.data()), zipStart);
    Set32(file, record + offsetof(SfxConfig, SelfCrc),
          layout.selfCheck == SfxFileLayout::SelfCheck::Correct ? crc : crc ^ 0x00010000);
  }

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();
  // Adds the owner's execute permission so that RunProgram can spawn the file.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  return file;
}

}  // namespace sfxtest
