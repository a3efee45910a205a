// Reading a ZIP archive through its central directory, and writing it back in
// the form the extractor walks: every local header carries the sizes and CRC,
// names are code page 850, descriptors (where kept) are 16 bytes with their
// signature. Entry data is copied untouched.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/zip_records.h"  // the record layouts the extractor reads


struct ZipEntry {
  std::string displayName;  // UTF-8, for messages
  std::string name;         // code page 850, as the extractor reads it
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;  // as written: bit 11 cleared, bit 3 kept only on encrypted entries
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;  // with the 12-byte encryption header
  uint32_t uncompressedSize = 0;
  std::string localExtra;
  std::string centralExtra;
  std::string comment;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  size_t dataOffset = 0;  // in the input archive

  bool Encrypted() const { return flags & 0x0001; }
  bool HasDescriptor() const { return flags & 0x0008; }
};

struct ZipArchive {
  std::vector<ZipEntry> entries;
  std::string comment;
};

// Throws KxError naming the entry for anything the extractor cannot read.
ZipArchive ReadZip(const std::string& input);

// Bytes of one entry as written: local header, name, extra, data, descriptor.
std::string LocalRecord(const ZipEntry& entry, const std::string& input);
// One central header; localOffset and disk are where its local header lies.
std::string CentralRecord(const ZipEntry& entry, uint32_t localOffset, uint16_t disk = 0);

struct WrittenZip {
  std::string bytes;
  uint32_t endRecordPosition = 0;  // within bytes
  uint32_t totalSize = 0;          // sum of the uncompressed sizes
  bool encrypted = false;
};
// The whole archive, its offsets counted as if it began at file offset base.
WrittenZip WriteZip(const ZipArchive& archive, const std::string& input, uint32_t base);

uint32_t TotalUncompressedSize(const ZipArchive& archive);
// Throws when the end record's 16-bit entry counts cannot hold them all.
void CheckEntryCount(const ZipArchive& archive);
bool AnyEncrypted(const ZipArchive& archive);
