// The command line: "-info" anywhere, and the first "-" or "/" followed by
// NOAUTO or AUTO (AUTO optionally followed by the target folder).
#include <algorithm>
#include <cstring>

#include "run/run.h"

namespace {
const char InfoOption[] = "-info";
}

bool HasInfoOption(LPCSTR commandLine) {
  // Found anywhere, also inside a word or a folder name.
  for (LPCSTR p = commandLine; *p; ++p)
    if (std::strncmp(p, InfoOption, sizeof InfoOption - 1) == 0) return true;
  return false;
}

void ParseCommandLine(LPSTR commandLine) {
  LPCSTR autoWord = GetMessageText(MSG_AUTO_OPTION);
  LPCSTR noAutoWord = GetMessageText(MSG_NOAUTO_OPTION);
  size_t autoLength = std::strlen(autoWord);
  size_t noAutoLength = std::strlen(noAutoWord);

  LPSTR p = commandLine;
  while (*p && *p != '-' && *p != '/') ++p;
  if (!*p) return;
  LPSTR rest = p + 1;
  if (std::strlen(rest) < std::min(autoLength, noAutoLength)) return;

  // The option word is matched without regard to case: bit 5 of every byte
  // up to the first blank is cleared, letters or not.
  for (LPSTR q = rest; *q && *q != ' '; ++q) *q = static_cast<char>(*q & 0xDF);

  // Prefix comparisons: text glued to NOAUTO is ignored, text glued to AUTO
  // starts the folder.
  if (std::strncmp(rest, noAutoWord, noAutoLength) == 0) {
    Sfx.Unattended = 0;
    return;
  }
  if (std::strncmp(rest, autoWord, autoLength) != 0) return;
  Sfx.Unattended = 1;

  LPSTR folder = rest + autoLength;
  while (*folder == ' ') ++folder;
  if (!*folder) return;  // the configured folder stays
  bool quoted = *folder == '"';
  if (quoted) ++folder;

  // TargetFolder holds at most 261 characters; a longer folder is cut.
  size_t length = std::min(std::strlen(folder), static_cast<size_t>(FOLDER_FIELD - 1));
  std::memcpy(Sfx.TargetFolder, folder, length);
  Sfx.TargetFolder[length] = '\0';
  if (quoted) {
    if (char* close = std::strchr(Sfx.TargetFolder, '"')) *close = '\0';
  }
}
