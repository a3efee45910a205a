// KEYBOARD's code page conversions, byte by byte over the tables of codepages.cpp.
#include "keyboard/keyboard.h"

#include "keyboard/codepages.h"

// The terminating byte is converted and written before the loop stops, and each byte is read
// before its output byte is written, which is what lets source and destination be one buffer.
void OemToAnsi(LPCSTR oem, LPSTR ansi) {
  for (;; ++oem, ++ansi) {
    unsigned char c = static_cast<unsigned char>(*oem);
    *ansi = static_cast<char>(codepage::OemToAnsiChar(c));
    if (c == 0) break;
  }
}

void AnsiToOem(LPCSTR ansi, LPSTR oem) {
  for (;; ++ansi, ++oem) {
    unsigned char c = static_cast<unsigned char>(*ansi);
    *oem = static_cast<char>(codepage::AnsiToOemChar(c));
    if (c == 0) break;
  }
}

// Converts exactly length bytes with no stop at a NUL; a length of zero writes nothing.
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length) {
  for (UINT i = 0; i < length; ++i) ansi[i] = static_cast<char>(codepage::OemToAnsiChar(static_cast<unsigned char>(oem[i])));
}

void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length) {
  for (UINT i = 0; i < length; ++i) oem[i] = static_cast<char>(codepage::AnsiToOemChar(static_cast<unsigned char>(ansi[i])));
}
