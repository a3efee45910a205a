// File handles over INT 21h: open (long-name open where the system has it),
// read, write, seek, close, and the error numbers the callers test.
#include <cstring>

#include "dosfs/dosfs.h"

namespace {

constexpr size_t kPathBuffer = 260;  // 259 characters and the NUL
constexpr WORD kLongNamesUnsupported = 0x7100;
constexpr WORD kPathNotFound = 3;

constexpr WORD OPEN_ACCESS = 0x0003;
constexpr WORD OPEN_APPEND = 0x0008;
constexpr WORD OPEN_CREATE = 0x0100;
constexpr WORD OPEN_TRUNCATE = 0x0200;
constexpr WORD OPEN_EXCLUSIVE = 0x0400;
constexpr WORD OPEN_TEXT = 0x4000;

DosRegisters Registers(WORD ax) {
  DosRegisters r;
  r.ax = ax;
  return r;
}

// The DOS call of FileRead, FileWrite, FileSeek and FileClose: any failure is EBADF.
bool HandleCall(DosRegisters& r) {
  DOS3Call(r);
  if (!r.carry) return true;
  Sfx.LastDosError = r.ax;
  Sfx.FileErrorCode = 9;
  return false;
}

}  // namespace

int MapDosError() {
  switch (Sfx.LastDosError) {
    case 0:
      Sfx.FileErrorCode = 0;
      return 0;
    case 2:
    case 3:
      Sfx.FileErrorCode = 2;
      break;
    case 4:
      Sfx.FileErrorCode = 24;
      break;
    default:
      Sfx.FileErrorCode = 13;
      break;
  }
  return -1;
}

int LongNamesUnavailable() {
  DWORD version = GetVersion();
  if (Sfx.LongNamesUntested == 0) return Sfx.LongNamesCached;
  Sfx.LongNamesUntested = 0;
  if (GetWinFlags() & WF_WINNT) return Sfx.LongNamesCached;
  if (LOWORD(version) == 0x0A03) {
    Sfx.LongNamesCached = 1;
    return 1;
  }
  return Sfx.LongNamesCached;
}

FileHandle FileOpen(LPCSTR path, WORD flags, WORD /*mode: created files always get the normal attribute*/) {
  char oemPath[kPathBuffer];
  size_t length = std::strlen(path);
  if (length >= kPathBuffer) {
    // Longer than DOS can take: refused as DOS refuses it, "path not found".
    Sfx.LastDosError = kPathNotFound;
    return static_cast<FileHandle>(MapDosError());
  }
  std::memcpy(oemPath, path, length + 1);
  AnsiToOem(oemPath, oemPath);
  Sfx.LastDosError = 0;

  WORD access = flags & OPEN_ACCESS;
  if (access == 3 || (flags & (OPEN_TEXT | OPEN_EXCLUSIVE | OPEN_APPEND)) || ((flags & OPEN_TRUNCATE) && access == 0)) {
    Sfx.FileErrorCode = 22;
    return -1;
  }

  if (LongNamesUnavailable() == 0) {
    DosRegisters r = Registers(0x716C);
    r.bx = 0x40 | access;  // deny none
    r.cx = 0;
    r.dx = static_cast<WORD>(((flags & OPEN_TRUNCATE) ? 0x02 : 0x01) | ((flags & OPEN_CREATE) ? 0x10 : 0));
    r.ds = oemPath;
    r.si = 0;
    r.carry = true;
    DOS3Call(r);
    if (!r.carry) return static_cast<FileHandle>(r.ax);
    if (r.ax != kLongNamesUnsupported) {
      Sfx.LastDosError = r.ax;
      return static_cast<FileHandle>(MapDosError());
    }
  }

  DosRegisters r = Registers(0);
  if (flags & OPEN_CREATE) {
    r.setAh(0x3C);
    r.cx = 0;
  } else {
    r.setAh(0x3D);
    r.setAl(static_cast<BYTE>(access));
  }
  r.ds = oemPath;
  r.dx = 0;
  DOS3Call(r);
  FileHandle handle = static_cast<FileHandle>(r.ax);
  if (r.carry) {
    Sfx.LastDosError = r.ax;
  } else if (flags & OPEN_TRUNCATE) {
    FileSeek(handle, 0, 0);
    FileWrite(handle, nullptr, 0);
    if (Sfx.LastDosError != 0) {
      // The caller gets -1 and no handle, so the handle must not stay open.
      DosRegisters close = Registers(0x3E00);
      close.bx = static_cast<WORD>(handle);
      DOS3Call(close);
    }
  }
  if (Sfx.LastDosError != 0) return static_cast<FileHandle>(MapDosError());
  return handle;
}

int FileRead(FileHandle handle, void* buffer, WORD count) {
  Sfx.LastDosError = 0;
  DosRegisters r = Registers(0x3F00);
  r.bx = static_cast<WORD>(handle);
  r.cx = count;
  r.ds = buffer;
  r.dx = 0;
  if (!HandleCall(r)) return -1;
  return r.ax;
}

int FileWrite(FileHandle handle, const void* buffer, WORD count) {
  Sfx.LastDosError = 0;
  DosRegisters r = Registers(0x4000);
  r.bx = static_cast<WORD>(handle);
  r.cx = count;
  r.ds = const_cast<void*>(buffer);
  r.dx = 0;
  if (!HandleCall(r)) return -1;
  if (r.ax != count) {
    Sfx.FileErrorCode = 28;  // short write: the disk is full
    return -1;
  }
  return count;
}

DWORD FileSeek(FileHandle handle, LONG offset, int16_t whence) {
  Sfx.LastDosError = 0;
  if (whence > 2) {
    Sfx.FileErrorCode = 22;
    return SEEK_FAILED;
  }
  DosRegisters r = Registers(0x4200);
  r.setAl(static_cast<BYTE>(whence));
  r.bx = static_cast<WORD>(handle);
  r.cx = HIWORD(static_cast<DWORD>(offset));
  r.dx = LOWORD(static_cast<DWORD>(offset));
  if (!HandleCall(r)) return SEEK_FAILED;
  return static_cast<DWORD>(r.dx) << 16 | r.ax;
}

int FileClose(FileHandle handle) {
  Sfx.LastDosError = 0;
  DosRegisters r = Registers(0x3E00);
  r.bx = static_cast<WORD>(handle);
  return HandleCall(r) ? 0 : -1;
}
