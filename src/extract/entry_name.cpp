#include "extract/entry_name.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Drops leading separators and drive prefixes; true when anything was dropped.
bool DropRootPrefix(char* name) {
  size_t start = 0;
  for (;;) {
    if (IsSeparator(name[start]))
      start += 1;
    else if (IsDriveLetter(name[start]) && name[start + 1] == ':')
      start += 2;
    else
      break;
  }
  if (start == 0) return false;
  std::memmove(name, name + start, std::strlen(name + start) + 1);
  return true;
}

// Drops "." components with their separator and defuses all-dot components;
// true when a "." component was dropped (that may expose a new prefix).
bool RewriteDotComponents(char* name) {
  bool dropped = false;
  const char* in = name;
  char* out = name;
  while (*in) {
    const char* end = in;
    while (*end && !IsSeparator(*end)) ++end;
    size_t length = static_cast<size_t>(end - in);
    bool allDots = length > 0 && std::strspn(in, ".") >= length;
    if (allDots && length == 1) {
      dropped = true;
      in = *end ? end + 1 : end;
      continue;
    }
    for (; in < end; ++in) *out++ = allDots ? '_' : *in;
    if (*in) *out++ = *in++;
  }
  *out = '\0';
  return dropped;
}

}  // namespace

void ConfineEntryName(char* name) {
  // Each pass can expose a prefix the other removes ("./C:x", "C:./x").
  bool changed = true;
  while (changed) {
    changed = DropRootPrefix(name);
    changed = RewriteDotComponents(name) || changed;
  }
}
