// Reads a finished archive (or a spanned set's parts) the way the extractor
// does: front to back through the local headers, signatures and headers read
// whole (a short read moves to the next disk), names read without a disk
// change, extra fields and descriptors skipped by seeking, entry data read in
// 2048-byte pieces that may run over a disk end. kxmake list and test and the
// format tests all read archives through this one walk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WalkedEntry {
  std::string name;  // as stored, code page 850
  uint16_t flags = 0, method = 0, time = 0, date = 0;
  uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
  std::string data;  // the compressed data, with the encryption header
  size_t disk = 0;   // 0-based, where the local header lies

  bool Folder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
  bool Encrypted() const { return flags & 0x0001; }
};

struct WalkResult {
  std::vector<WalkedEntry> entries;
  std::string problem;  // empty when the walk reached the end like the extractor does
  bool endRecordSeen = false;
  uint16_t endRecordEntries = 0;  // total entries the end record counts
};

// parts: the archive's bytes disk by disk (one part unless spanning); the
// walk begins at offset start of the first part.
WalkResult WalkArchive(const std::vector<std::string>& parts, size_t start, bool spanning);

// Decrypts (when password is given), inflates and CRC-checks one entry's
// data; returns an empty text when the entry is in order, else the problem.
std::string CheckEntryData(const WalkedEntry& entry, const std::string* password);
