// CRC-32 of the ZIP format (reflected polynomial EDB88320h). CrcTable is the
// classic byte table, which the decryption reads directly; the update runs
// eight bytes per step over seven further tables derived from it.
#include <cstring>

#include "extract/extract.h"

DWORD CrcTable[256];

namespace {

// CrcSlices[k][b] is the register after byte b followed by k zero bytes.
DWORD CrcSlices[8][256];

inline DWORD Load32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;  // the host is little-endian, like the data
}

}  // namespace

void BuildCrcTable() {
  for (DWORD i = 0; i < 256; i++) {
    DWORD r = i;
    for (int step = 0; step < 8; step++) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    CrcTable[i] = r;
  }
  for (int b = 0; b < 256; b++) {
    CrcSlices[0][b] = CrcTable[b];
    for (int k = 1; k < 8; k++) {
      DWORD r = CrcSlices[k - 1][b];
      CrcSlices[k][b] = CrcTable[r & 0xFF] ^ (r >> 8);
    }
  }
}

void UpdateCrc(const BYTE* buffer, WORD count) {
  DWORD crc = Sfx.RunningCrc;
  const BYTE* p = buffer;
  UINT left = count;
  while (left >= 8) {
    DWORD low = Load32(p) ^ crc;
    DWORD high = Load32(p + 4);
    crc = CrcSlices[7][low & 0xFF] ^ CrcSlices[6][(low >> 8) & 0xFF] ^ CrcSlices[5][(low >> 16) & 0xFF] ^
          CrcSlices[4][low >> 24] ^ CrcSlices[3][high & 0xFF] ^ CrcSlices[2][(high >> 8) & 0xFF] ^
          CrcSlices[1][(high >> 16) & 0xFF] ^ CrcSlices[0][high >> 24];
    p += 8;
    left -= 8;
  }
  while (left--) crc = CrcTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  Sfx.RunningCrc = crc;
}
