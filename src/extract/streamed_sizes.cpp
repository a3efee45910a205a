#include "extract/streamed_sizes.h"

#include <cstring>
#include <vector>

#include "dosfs/dosfs.h"
#include "extract/archive_io.h"

namespace {

constexpr int CentralHeaderSize = 46;  // with its signature
constexpr int EndRecordSize = 22;      // with its signature
constexpr DWORD LongestComment = 65535;
constexpr DWORD SizeMarker64 = 0xFFFFFFFF;

// Where the central directory lies, and where the last search stopped: the
// entries come in the order of their local headers, so the next search
// normally succeeds at its first central header.
struct CentralDirectory {
  bool located = false;
  bool missing = false;
  DWORD start = 0;
  DWORD end = 0;
  DWORD shift = 0;   // added to a stored local header offset gives the file offset
  DWORD cursor = 0;  // file offset of the next central header to examine
} directory;

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE* p) { return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16); }

bool ReadAt(DWORD offset, void* buffer, WORD count) {
  return FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(offset), 0) == offset && ReadArchive(buffer, count);
}

bool IsEndRecord(const BYTE* p) { return std::memcmp(p, "PK\5\6", 4) == 0; }

// The end record at the builder's recorded offset, else the last one in the
// final 64 KB of the file (the comment may follow it).
bool FindEndRecord(BYTE* record, DWORD& offset) {
  offset = Config().EndRecordOffset;
  if (offset != 0 && ReadAt(offset, record, EndRecordSize) && IsEndRecord(record)) return true;
  DWORD fileSize = FileSeek(Sfx.ArchiveHandle, 0, 2);
  if (fileSize == SEEK_FAILED || fileSize < static_cast<DWORD>(EndRecordSize)) return false;
  DWORD span = fileSize < LongestComment + EndRecordSize ? fileSize : LongestComment + EndRecordSize;
  std::vector<BYTE> tail(span);
  DWORD tailStart = fileSize - span;
  for (DWORD done = 0; done < span;) {
    WORD piece = static_cast<WORD>(span - done < 32768 ? span - done : 32768);
    if (!ReadAt(tailStart + done, tail.data() + done, piece)) return false;
    done += piece;
  }
  for (DWORD i = span - EndRecordSize + 1; i-- > 0;) {
    if (IsEndRecord(&tail[i])) {
      std::memcpy(record, &tail[i], EndRecordSize);
      offset = tailStart + i;
      return true;
    }
  }
  return false;
}

bool LocateDirectory() {
  if (directory.located) return true;
  if (directory.missing) return false;
  BYTE record[EndRecordSize];
  DWORD recordOffset;
  if (!FindEndRecord(record, recordOffset) || Dword(record + 12) > recordOffset) {
    directory.missing = true;
    return false;
  }
  // The directory ends where the end record begins, wherever the offsets
  // stored in the archive count from.
  directory.end = recordOffset;
  directory.start = recordOffset - Dword(record + 12);
  directory.shift = directory.start - Dword(record + 16);
  directory.cursor = directory.start;
  directory.located = true;
  return true;
}

// Looks for the central header of the entry at headerStart from `from` up to
// `to`; true with the header in `found`.
bool SearchDirectory(DWORD from, DWORD to, DWORD headerStart, BYTE* found) {
  for (DWORD at = from; at + CentralHeaderSize <= to;) {
    if (!ReadAt(at, found, CentralHeaderSize) || std::memcmp(found, "PK\1\2", 4) != 0) return false;
    DWORD next = at + CentralHeaderSize + Word(found + 28) + Word(found + 30) + Word(found + 32);
    if (Dword(found + 42) + directory.shift == headerStart) {
      directory.cursor = next;
      return true;
    }
    at = next;
  }
  return false;
}

}  // namespace

bool LocalHeaderLacksSizes() {
  const LocalHeader& header = Sfx.CurrentHeader;
  return Sfx.EntryHasDescriptor && !Sfx.Spanning &&
         (header.CompressedSize == 0 || header.CompressedSize == SizeMarker64);
}

void TakeSizesFromCentralDirectory(DWORD headerStart) {
  DWORD position = FileSeek(Sfx.ArchiveHandle, 0, 1);
  if (position == SEEK_FAILED || !LocateDirectory()) return;
  BYTE central[CentralHeaderSize];
  bool found = SearchDirectory(directory.cursor, directory.end, headerStart, central) ||
               SearchDirectory(directory.start, directory.cursor, headerStart, central);
  if (found && Dword(central + 20) != SizeMarker64) {
    Sfx.CurrentHeader.Crc32 = Dword(central + 16);
    Sfx.CurrentHeader.CompressedSize = Dword(central + 20);
    Sfx.CurrentHeader.UncompressedSize = Dword(central + 24);
  }
  FileSeek(Sfx.ArchiveHandle, static_cast<LONG>(position), 0);
}

void ForgetCentralDirectory() { directory = CentralDirectory{}; }
