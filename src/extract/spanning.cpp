// Disk spanning: the archive file on each disk of a set, recognised by the
// disk's volume label, with the prompts that ask for the disk needed.
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "dosfs/dosfs.h"
#include "extract/extract.h"
#include "extract/extract_messages.h"

namespace {

constexpr WORD ATTRIBUTE_VOLUME_LABEL = 8;
constexpr char SetLabelPrefix[] = "PKBACK#";
constexpr size_t PartPathBytes = 260;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ModulePath with its extension replaced by that of the part files. False when
// the result does not fit the path buffer.
bool BuildPartFileName(char* dest, WORD exe) {
  const char* extension = exe ? ".EXE" : ".ZIP";
  size_t length = std::strlen(Sfx.ModulePath);
  const char* dot = std::strrchr(Sfx.ModulePath, '.');
  const char* name = NamePart(static_cast<LPCSTR>(Sfx.ModulePath));
  size_t stem = (dot && dot >= name) ? static_cast<size_t>(dot - Sfx.ModulePath) : length;
  if (stem + std::strlen(extension) >= PartPathBytes) return false;
  std::memcpy(dest, Sfx.ModulePath, stem);
  std::strcpy(dest + stem, extension);
  return true;
}

}  // namespace

void OpenOwnArchive() {
  FileHandle handle = FileOpen(Sfx.ModulePath, OPEN_READ);
  if (handle == -1) {
    Sfx.ArchiveHandle = 0;
    FailBadHeader();
  }
  Sfx.ArchiveHandle = handle;
}

int ReadVolumeNumber(LPCSTR drive) {
  char pattern[16];
  wsprintf(pattern, "%s\\*.*", drive);
  DosFindRecord record;
  if (DosFindFirst(pattern, ATTRIBUTE_VOLUME_LABEL, &record) != 0) return -1;
  char name[sizeof record.Name + 1];
  std::memcpy(name, record.Name, sizeof record.Name);
  name[sizeof record.Name] = '\0';

  if (std::strncmp(name, SetLabelPrefix, sizeof SetLabelPrefix - 1) != 0) return -1;
  const char* p = std::strpbrk(name, ". ");
  if (!p) return -1;
  while (*p && !IsDigit(*p)) ++p;
  // A separator without a number behind it names no disk.
  if (!*p) return -1;
  WORD number = 0;
  for (; IsDigit(*p); ++p) number = static_cast<WORD>(number * 10 + (*p - '0'));
  return number;
}

void RequestDisk(WORD n, WORD exe) {
  if (Sfx.ArchiveHandle != 0) {
    FileClose(Sfx.ArchiveHandle);
    Sfx.ArchiveHandle = 0;
  }
  char drive[3] = {Sfx.ModulePath[0], ':', '\0'};
  for (;;) {
    int d = ReadVolumeNumber(drive);
    if (d == -1) {
      FormatMessageText(MSG_DISK_MISSING, static_cast<int>(n));
      int answer = MessageBox(Sfx.MainWindow, Sfx.MessageBuffer, ProductTitle, MB_ABORTRETRYIGNORE | MB_ICONQUESTION);
      if (answer == IDRETRY) continue;
      if (answer != IDIGNORE) AbortRun();
      d = n;  // the user vouches for the disk
    }
    Sfx.CurrentDisk = static_cast<WORD>(d);
    if (d == n) break;
    FormatMessageText(MSG_INSERT_DISK_ON_DRIVE, static_cast<int>(n), static_cast<LPCSTR>(drive));
    if (!AskOkCancel(Sfx.MessageBuffer, 0)) AbortRun();
  }
  char partFile[PartPathBytes];
  if (!BuildPartFileName(partFile, exe)) FailBadHeader();
  FileHandle handle = FileOpen(partFile, OPEN_READ);
  if (handle == -1) FailBadHeader();
  Sfx.ArchiveHandle = handle;
}
