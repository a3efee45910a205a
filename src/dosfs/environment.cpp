// The DOS environment block and the temporary folder.
#include <cstring>

#include "base/messages.h"
#include "dosfs/dosfs.h"

namespace {
constexpr DWORD kFolderLimit = 261;       // 260 characters and the NUL
constexpr UINT kWindowsFolderLimit = 250;
}  // namespace

// Entries are NUL-terminated strings that end at an empty one, and a name matches only when '='
// follows it directly. The copy is cut at limit-1 characters. The result is the value's length
// when the value and its NUL fit in limit, otherwise the size needed. For "C:\TMP" with limit 261
// it returns 6; with limit 4, dest gets "C:\" and it returns 7. An absent name or an empty value
// returns 0.
DWORD GetEnvironmentValue(LPCSTR name, LPSTR dest, DWORD limit) {
  size_t n = std::strlen(name);
  LPCSTR entry = GetDOSEnvironment();
  WORD copyLimit = LOWORD(limit);
  if (copyLimit > 0) dest[0] = '\0';
  for (; *entry != '\0'; entry += std::strlen(entry) + 1) {
    if (std::strncmp(entry, name, n) != 0 || entry[n] != '=') continue;
    LPCSTR value = entry + n + 1;
    DWORD total = static_cast<DWORD>(std::strlen(value)) + 1;
    if (copyLimit > 0) {
      size_t copy = std::strlen(value);
      if (copy > static_cast<size_t>(copyLimit - 1)) copy = copyLimit - 1;
      std::memcpy(dest, value, copy);
      dest[copy] = '\0';
    }
    return total <= limit ? total - 1 : total;
  }
  return 0;
}

int GetEnvironmentFolder(LPCSTR name, LPSTR dest) {
  return GetEnvironmentValue(name, dest, kFolderLimit) != 0 && dest[0] != '\0' ? 1 : 0;
}

int GetWindowsTempFolder(LPSTR dest) {
  UINT length = GetWindowsDirectory(dest, kWindowsFolderLimit);
  // A folder that does not fit is reported by its size and nothing is copied.
  if (length == 0 || length >= kWindowsFolderLimit) return 0;
  AppendBackslash(dest);
  std::strcat(dest, GetMessageText(MSG_TEMP_VARIABLE));
  if (FindEntry(dest) == 0) return (Sfx.FindData.Attributes & 0x10) ? 1 : 0;
  return MakeDirectory(dest) == 0 ? 1 : 0;
}

int GetTempFolder(LPSTR dest) {
  char buffer[FOLDER_FIELD];
  // TMP is tried first, then TEMP, then a folder under the Windows folder, which is made if it is
  // absent.
  if (!GetEnvironmentFolder("TMP", buffer) && !GetEnvironmentFolder("TEMP", buffer) && !GetWindowsTempFolder(buffer)) {
    return 0;
  }
  LongPathName(buffer, buffer);
  StripTrailingBackslash(buffer);
  std::strcpy(dest, buffer);
  return 1;
}
