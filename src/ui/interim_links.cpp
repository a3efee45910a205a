// Interim weak definitions of platform functions that the shared stubs lack,
// so that every executable links until the stand-in provides them. The real
// (strong) definitions replace these; this file goes with the stubs.
#include <cstdio>
#include <cstdlib>

#include "sfx_state.h"

[[noreturn]] static void NotYet(const char* name) {
  std::fprintf(stderr, "not yet implemented: %s\n", name);
  std::abort();
}

__attribute__((weak)) HGLOBAL GlobalFree(HGLOBAL) { NotYet("GlobalFree"); }
__attribute__((weak)) HINSTANCE LoadLibrary(LPCSTR) { NotYet("LoadLibrary"); }
__attribute__((weak)) int GetKeyState(int) { NotYet("GetKeyState"); }
__attribute__((weak)) DWORD GetTextExtent(HDC, LPCSTR, int) { NotYet("GetTextExtent"); }
__attribute__((weak)) int RunTask(int, char**, int (*)()) { NotYet("RunTask"); }
