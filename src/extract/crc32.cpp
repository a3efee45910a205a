// CRC-32 of the ZIP format (reflected polynomial EDB88320h). CrcTable is the
// classic byte table, which the decryption reads directly. The update folds
// 64 bytes per step with carry-less multiplication where the processor has
// it, and otherwise runs eight bytes per step over seven further tables
// derived from CrcTable; the result is the same.
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define KX_CRC_FOLDING 1
#endif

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

#ifdef KX_CRC_FOLDING
__attribute__((target("sse4.1"))) inline __m128i Load128(const BYTE* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// 16 bytes of register folded over 16 bytes forward onto the next 16.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold16(__m128i a, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Folds a multiple of 16 bytes (at least 64) into the register. The constants
// are powers of x modulo the polynomial (bit-reflected), and the Barrett
// constants of the final reduction.
__attribute__((target("pclmul,sse4.1"))) DWORD FoldCrc(const BYTE* p, size_t n, DWORD crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i polyMu = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);

  __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load128(p + 16), x3 = Load128(p + 32), x4 = Load128(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    __m128i h1 = _mm_clmulepi64_si128(x1, k1k2, 0x11), h2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
    __m128i h3 = _mm_clmulepi64_si128(x3, k1k2, 0x11), h4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k1k2, 0x00), h1), Load128(p));
    x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, k1k2, 0x00), h2), Load128(p + 16));
    x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, k1k2, 0x00), h3), Load128(p + 32));
    x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, k1k2, 0x00), h4), Load128(p + 48));
    p += 64;
    n -= 64;
  }
  x1 = Fold16(x1, k3k4, x2);
  x1 = Fold16(x1, k3k4, x3);
  x1 = Fold16(x1, k3k4, x4);
  while (n >= 16) {
    x1 = Fold16(x1, k3k4, Load128(p));
    p += 16;
    n -= 16;
  }
  // 128 bits to 64, then to 32, then the Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), polyMu, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), polyMu, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<DWORD>(_mm_extract_epi32(x1, 1));
}

const bool ProcessorCanFold = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();
bool CanFold = ProcessorCanFold;
#endif

}  // namespace

bool UseCrcFolding(bool wanted) {
#ifdef KX_CRC_FOLDING
  CanFold = wanted && ProcessorCanFold;
  return CanFold;
#else
  (void)wanted;
  return false;
#endif
}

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
#ifdef KX_CRC_FOLDING
  if (CanFold && left >= 64) {
    UINT folded = left & ~15u;
    crc = FoldCrc(p, folded, crc);
    p += folded;
    left = static_cast<UINT>(left - folded);
  }
#endif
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
