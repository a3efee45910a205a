// Interim weak definitions of buffering symbols that the shared stubs lack,
// so that every executable links until the buffering and CRC-32 land. The
// real (strong) definitions replace these; this file goes with the stubs.
#include <cstdio>
#include <cstdlib>

#include "extract/extract.h"

__attribute__((weak)) DWORD CrcTable[256];

__attribute__((weak)) WORD NextInputByte(WORD&) {
  std::fprintf(stderr, "not yet implemented: NextInputByte\n");
  std::abort();
}
