// The ZIP records as the extractor reads them and the builder writes them:
// their signatures and the sizes of their fixed parts. All numbers in an
// archive are little-endian; the program reads them straight into its records.
#pragma once
#include <bit>

#include "win16.h"

static_assert(std::endian::native == std::endian::little,
              "the records of the archive and of the program file are read in place as little-endian numbers");

constexpr DWORD ZipLocalSignature = 0x04034B50;       // "PK\3\4"
constexpr DWORD ZipCentralSignature = 0x02014B50;     // "PK\1\2"
constexpr DWORD ZipEndSignature = 0x06054B50;         // "PK\5\6"
constexpr DWORD ZipDescriptorSignature = 0x08074B50;  // "PK\7\10", also the marker that opens a split archive
constexpr DWORD ZipSplitSingleSignature = 0x30304B50; // "PK00", a split archive on one disk

// Methods and flag bits the extractor knows.
constexpr WORD ZipMethodStored = 0;
constexpr WORD ZipMethodDeflated = 8;
constexpr WORD ZipFlagEncrypted = 0x0001;
constexpr WORD ZipFlagDescriptor = 0x0008;  // sizes and CRC follow the data

// The longest stored name the extractor takes (its name buffer).
constexpr WORD ZipNameLimit = 200;

// Fixed parts, the signature included.
constexpr UINT ZipLocalBytes = 30;
constexpr UINT ZipCentralBytes = 46;
constexpr UINT ZipEndBytes = 22;
constexpr UINT ZipDescriptorBytes = 16;
constexpr UINT ZipSignatureBytes = 4;

// Offsets inside the fixed parts that the walker reads (from the signature).
constexpr UINT ZipCentralNameLengthAt = 28;  // then extra length, comment length
constexpr UINT ZipEndCommentLengthAt = 20;

// The local file header behind its signature, 26 bytes as read.
#pragma pack(push, 1)
struct LocalHeader {
  WORD VersionNeeded;
  WORD Flags;
  WORD Method;
  WORD ModTime;
  WORD ModDate;
  DWORD Crc32;
  DWORD CompressedSize;  // counts down while the entry's data is consumed
  DWORD UncompressedSize;
  WORD NameLength;
  WORD ExtraLength;
};
#pragma pack(pop)
static_assert(sizeof(LocalHeader) == ZipLocalBytes - ZipSignatureBytes);

// A little-endian number at p, for records read as bytes.
inline WORD ReadLittleWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD ReadLittleDword(const BYTE* p) {
  return ReadLittleWord(p) | (static_cast<DWORD>(ReadLittleWord(p + 2)) << 16);
}
