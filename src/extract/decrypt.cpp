// Traditional ZIP decryption: three 32-bit keys driven by the CRC-32 table,
// initialised from the password for each encrypted entry.
#include "extract/archive_io.h"
#include "extract/extract.h"

namespace {
constexpr int EncryptionHeaderBytes = 12;

DWORD CrcStep(DWORD crc, BYTE b) { return CrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8); }
}  // namespace

void InitKeys(LPCSTR password) {
  Sfx.ZipKeys[0] = 0x12345678;
  Sfx.ZipKeys[1] = 0x23456789;
  Sfx.ZipKeys[2] = 0x34567890;
  for (const char* p = password; *p; ++p) UpdateKeys(static_cast<BYTE>(*p));
}

BYTE DecryptByte() {
  unsigned t = (Sfx.ZipKeys[2] & 0xFFFF) | 2;
  return static_cast<BYTE>((t * (t ^ 1)) >> 8);
}

void UpdateKeys(BYTE c) {
  DWORD* keys = Sfx.ZipKeys;
  keys[0] = CrcStep(keys[0], c);
  keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
  keys[2] = CrcStep(keys[2], static_cast<BYTE>(keys[1] >> 24));
}

int CheckPassword() {
  if (!Sfx.Password) return 0;
  BYTE header[EncryptionHeaderBytes];
  if (!ReadArchive(header, sizeof header)) ReportReadError(14);
  Sfx.CurrentHeader.CompressedSize -= EncryptionHeaderBytes;
  return TestEncryptionHeader(header) == 0 ? 1 : 0;
}

int TestEncryptionHeader(const BYTE* header) {
  InitKeys(Sfx.Password);
  BYTE plain = 0;
  for (int i = 0; i < EncryptionHeaderBytes; ++i) {
    plain = static_cast<BYTE>(header[i] ^ DecryptByte());
    UpdateKeys(plain);
  }
  // Writers that stream (flag bit 3) do not know the CRC in advance and check
  // against the time instead.
  BYTE check = Sfx.EntryHasDescriptor ? HIBYTE(Sfx.CurrentHeader.ModTime)
                                      : static_cast<BYTE>(Sfx.CurrentHeader.Crc32 >> 24);
  return plain == check ? 0 : -1;
}
