// The C++ runtime's default terminate handler names the exception's type
// through the demangler, which would add some 47 KB to every finished file.
// This stand-in answers "not demangled" (status -2, invalid name), so the
// handler prints the raw type name instead; nothing else in the program
// demangles. Linked only into the stripped program, never under the sanitizers.
#include <cstddef>

extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status) {
  if (status) *status = -2;
  return nullptr;
}
