// The KERNEL string functions. Like the platform's, they trust their
// arguments except for NULL, which yields an empty result instead of a fault.
#include "kernel/kernel.h"

LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  if (!src) src = "";
  LPSTR out = dest;
  while ((*out++ = *src++) != 0) {
  }
  return dest;
}

LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size) {
  if (!dest || size <= 0) return dest;
  if (!src) src = "";
  int i = 0;
  for (; i < size - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  LPSTR end = dest;
  while (*end) ++end;
  lstrcpy(end, src);
  return dest;
}

int lstrlen(LPCSTR text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}
