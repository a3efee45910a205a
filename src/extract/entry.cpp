// Entry extraction: the steps that turn one entry of the archive into a file
// or a folder under the target folder, in the order the walker calls them.
#include <algorithm>
#include <cstring>

#include "base/abort.h"
#include "base/dialog_controls.h"
#include "base/messages.h"
#include "dosfs/dosfs.h"
#include "extract/entry_name.h"
#include "extract/extract.h"
#include "extract/extract_messages.h"
#include "inflate/inflate.h"

namespace {

constexpr size_t WorkPathBytes = 518;
constexpr size_t EntryPathLimit = PATH_FIELD - 1;  // characters that fit EntryPath

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Name bytes (ANSI) that a volume without long names cannot hold.
bool IsReplacedInShortNames(BYTE c) {
  return c <= 0x20 || c == 0x7F || (c < 0x80 && std::strchr("\"*+,;<=>?[]|", c) != nullptr);
}

// Joins TargetFolder and a name as the target path does: a '\' between them
// unless the folder is empty or already ends in a separator.
void JoinTargetFolder(char* work, const char* name) {
  std::strcpy(work, Sfx.TargetFolder);
  if (work[0] != '\0') AppendBackslash(work);
  std::strcat(work, name);
}

[[noreturn]] void FailCannotCreateFolder(const char* oemPrefix) {
  char ansi[WorkPathBytes];
  OemToAnsi(oemPrefix, ansi);
  FailWithFormattedMessage(MSG_CANNOT_CREATE_FOLDER, static_cast<LPCSTR>(ansi));
}

[[noreturn]] void FailCannotCreateOutput(const char* ansiPath) {
  FailWithFormattedMessage(MSG_CANNOT_CREATE_OUTPUT, ansiPath);
}

}  // namespace

void SanitizeEntryName() {
  // The name takes its final form here, once: FileOpen gets it in ANSI and
  // turns it back into OEM, so a character without an ANSI form (a box line
  // becomes '-') must be what the questions and tests before it see too.
  OemToAnsi(Sfx.EntryPath, Sfx.EntryPathAnsi);
  if (!VolumeHasLongNames()) {
    for (char* p = Sfx.EntryPathAnsi; *p; ++p) {
      if (*p == '/')
        *p = '\\';
      else if (IsReplacedInShortNames(static_cast<BYTE>(*p)))
        *p = '_';
    }
  }
  AnsiToOem(Sfx.EntryPathAnsi, Sfx.EntryPath);
  // With or without long names a stored name must not reach outside the
  // target folder: "../x", "a/../../x", "\x", "C:x" and the like are confined.
  ConfineEntryName(Sfx.EntryPath);
}

int BuildTargetPath() {
  const char* name = Sfx.EntryPath;
  if (Sfx.TargetFolder[0] != '\0') {
    char work[WorkPathBytes];
    if (IsSeparator(name[0])) ++name;
    JoinTargetFolder(work, name);
    if (std::strlen(work) > EntryPathLimit) {
      // The path cannot be held, so the file cannot be created under it.
      char ansi[WorkPathBytes];
      OemToAnsi(work, ansi);
      FailCannotCreateOutput(ansi);
    }
    std::strcpy(Sfx.EntryPath, work);
  }
  for (char* p = Sfx.EntryPath; *p; ++p)
    if (*p == '/') *p = '\\';
  return 1;
}

int CheckFileInUse(LPSTR path) {
  // The platform finds a module by its file, however the path spells it
  // (host form, case, a trailing dot or blank that DOS drops), so no
  // comparison of names follows.
  if (!GetModuleHandle(path)) return 0;

  OemToAnsi(Sfx.EntryPath, Sfx.EntryPathAnsi);
  FormatMessageText(MSG_FILE_IN_USE, static_cast<LPCSTR>(Sfx.EntryPathAnsi));
  if (MessageBox(Sfx.MainWindow, Sfx.MessageBuffer, ProductTitle, MB_OKCANCEL) == IDOK) return 1;
  Abort(ABORT_CANCELLED);
}

int CreateFolders() {
  char work[WorkPathBytes];
  size_t nameLength = std::strlen(Sfx.EntryPath);
  bool folderEntry = nameLength > 0 && IsSeparator(Sfx.EntryPath[nameLength - 1]);
  if (folderEntry)
    JoinTargetFolder(work, Sfx.EntryPath);
  else
    std::strcpy(work, Sfx.EntryPath);

  if (work[0] != '\0' && work[1] == ':' && !DriveExists(work)) {
    work[2] = '\0';
    FailWithFormattedMessage(MSG_BAD_DRIVE, static_cast<LPCSTR>(work));
  }

  size_t position = IsSeparator(work[0]) ? 1 : 0;
  size_t end = 0;  // just behind the last separator
  for (size_t i = 0; work[i]; ++i)
    if (IsSeparator(work[i])) end = i + 1;

  while (position < end) {
    size_t separator = position;
    while (!IsSeparator(work[separator])) ++separator;
    work[separator] = '\0';
    if (FindEntry(work) != 0) {
      bool bareDrive = work[1] == ':' && separator == 2;
      if (!bareDrive && MakeDirectory(work) != 0) FailCannotCreateFolder(work);
    }
    work[separator] = '\\';
    position = separator + 1;
  }
  return 1;
}

int ConfirmOverwrite() {
  if (Sfx.OverwriteWithoutAsking) return 1;
  if (FindEntry(Sfx.EntryPath) != 0) return 1;
  if (Sfx.MeterShown) {
    // The question stops the run for a while: show how far it has come.
    SendDlgItemMessage(Sfx.MainWindow, ID_METER, MTR_SETPOS, MeterPercentage(), 0);
    InvalidateRect(GetDlgItem(Sfx.MainWindow, ID_METER), nullptr, FALSE);
    UpdateWindow(Sfx.MainWindow);
  }
  OemToAnsi(Sfx.EntryPath, Sfx.EntryPathAnsi);
  FormatMessageText(MSG_FILE_EXISTS, static_cast<LPCSTR>(Sfx.EntryPathAnsi));
  switch (MessageBox(Sfx.MainWindow, Sfx.MessageBuffer, ProductTitle, MB_YESNOCANCEL)) {
    case IDYES:
      return 1;
    case IDNO:
      return 0;
    default:
      Abort(ABORT_CANCELLED);
  }
}

void CreateOutputFile() {
  OemToAnsi(Sfx.EntryPath, Sfx.EntryPathAnsi);
  FileHandle handle = FileOpen(Sfx.EntryPathAnsi, OPEN_CREATE_OUTPUT, 0x180);
  if (handle == -1) FailCannotCreateOutput(Sfx.EntryPathAnsi);
  Sfx.OutputHandle = handle;
}

void ExtractEntryData() {
  Sfx.InputCount = 0;
  Sfx.OutputCount = 0;
  Sfx.OutputCursor = Sfx.OutputBuffer;
  Sfx.RunningCrc = 0xFFFFFFFF;
  JoinArchiveBuffers();
  CreateOutputFile();

  if (Sfx.CurrentHeader.CompressedSize != 0) {
    switch (Sfx.CurrentHeader.Method) {
      case ZipMethodStored: {
        ShowCurrentFile();
        // Byte for byte from the input block to the output block, a run at a
        // time: the same refills and flushes at the same points.
        while (Sfx.InputCount > 0 || (!Sfx.MemoryMode && RefillInput() != 0)) {
          WORD run = static_cast<WORD>(std::min<int>(Sfx.InputCount, IO_BLOCK - Sfx.OutputCount));
          std::memcpy(Sfx.OutputCursor, Sfx.InputCursor, run);
          Sfx.OutputCursor += run;
          Sfx.InputCursor += run;
          Sfx.InputCount = static_cast<int16_t>(Sfx.InputCount - run);
          Sfx.OutputCount = static_cast<WORD>(Sfx.OutputCount + run);
          if (Sfx.OutputCount == IO_BLOCK) FlushOutput();
        }
        break;
      }
      case ZipMethodDeflated:
        ShowCurrentFile();
        // Damaged data shows as a CRC mismatch below.
        Inflate();
        break;
      default:
        FailWithMessage(GetMessageText(MSG_UNSUPPORTED_METHOD));
    }
  }

  Sfx.FilesExtracted++;
  FlushRest();
  SetOutputFileTime();
  FileClose(Sfx.OutputHandle);
  Sfx.OutputHandle = 0;

  DWORD crc = ~Sfx.RunningCrc;
  DWORD stored = Sfx.CurrentHeader.Crc32;
  if (crc != stored) FailWithFormattedMessage(MSG_BAD_CRC, static_cast<LPCSTR>(Sfx.EntryPathAnsi), crc, stored);
}

void SetOutputFileTime() {
  DosRegisters regs;
  regs.ax = 0x5701;
  regs.bx = static_cast<WORD>(Sfx.OutputHandle);
  regs.cx = Sfx.CurrentHeader.ModTime;
  regs.dx = Sfx.CurrentHeader.ModDate;
  DOS3Call(regs);
}
